// What anyone may read: the contact page, the picture, and the app's connectivity probe.
#include "server/accounts/Access.h"
#include "server/common/Refusal.h"
#include "server/endpoints/Endpoints.h"

namespace sabora::server {
namespace {

std::string contactsOf(Call& call) {
    const std::string teacher(call.form.require("teacher"));
    const Rows r = call.services.db.read([&](Connection& c) {
        return c.exec("SELECT contacts FROM teachers WHERE name = $1", {teacher});
    });
    if (r.empty())
        throw notFound("No such teacher.");
    return r.text(0, 0);
}

std::string picture(Call& call) {
    if (!call.services.pictureBase64 || call.services.pictureBase64->empty())
        throw notFound("No picture is configured.");
    call.sharedReply = call.services.pictureBase64;
    return {};
}

// The start screen probes the server before it offers Login: a small reply is all it needs.
std::string probe(Call&) {
    return "ok";
}

} // namespace

void addPublicEndpoints(Endpoints& out) {
    out.push_back({"/Get_Contacts.php", false, contactsOf});
    out.push_back({"/index.php", true, picture});
    out.push_back({"/", true, probe});
}

} // namespace sabora::server
