// Notifications from the student's side: the server's public key that a browser subscribes
// with, and the student's own subscriptions, kept and removed.
#include "server/accounts/Access.h"
#include "server/common/Digest.h"
#include "server/common/Refusal.h"
#include "server/endpoints/Endpoints.h"
#include "server/endpoints/Notify.h"
#include "server/push/Outbox.h"
#include "server/store/Store.h"
#include "wire/Endpoints.h"

namespace sabora::server {
namespace {

constexpr std::size_t kEndpointCharacters = 2000;
constexpr std::size_t kKeyCharacters = 200;

// The key pair is made by sabora-server at its start (push::Vapid::fromStore); any signed-in
// account may read the public half, which every browser's subscription names anyway.
std::string pushKey(Call& call) {
    const Rows r = call.store.read([](Connection& c) {
        return c.exec("SELECT public_key FROM push_keys WHERE name = 'vapid'");
    });
    if (r.empty())
        throw notFound("Notifications are not set up on this server.");
    return r.text(0, 0);
}

// Inside the subscription's write: the session it is saved for still lives, and is held against
// its end until the write is committed. Signing out removes the browser's subscription with the
// session, so none may be saved after that; the access check ran before the write, and the
// session may have ended since. The update changes nothing but locks the row where the store
// has row locks, so a log-out waits for this write, and this write for a log-out.
bool holdSession(const Call& call, Connection& c) {
    return c.exec("UPDATE sessions SET expires_at = expires_at WHERE token_hash = $1 AND "
                  "expires_at > $2",
                  {hexDigest(call.sessionToken), call.services.clock.now()})
               .affected == 1;
}

std::string saveSubscription(Call& call) {
    const Account& student = call.account;
    const push::NewSubscription s{call.form.text(wire::field::endpoint, kEndpointCharacters),
                                  call.form.text(wire::field::p256dh, kKeyCharacters),
                                  call.form.text(wire::field::auth, kKeyCharacters)};
    push::PushSettings rules;
    rules.allowLocal = call.services.settings.allowLocalPush;
    const push::Subscribed result = call.store.write([&](Connection& c) {
        if (!holdSession(call, c))
            throw notSignedIn();
        return push::addSubscription(c, student.id, s, rules, call.services.clock.now());
    });
    switch (result) {
    case push::Subscribed::Added:
        return "Saved";
    case push::Subscribed::NotAStudent:
        throw forbidden("Students only.");
    case push::Subscribed::BadEndpoint:
        throw badRequest("The endpoint is no https address of a public push service.");
    case push::Subscribed::BadKeys:
        throw badRequest("The subscription's keys are not sound.");
    }
    throw badRequest("The subscription was refused.");
}

std::string deleteSubscription(Call& call) {
    const Account& student = call.account;
    const std::string endpoint = call.form.text(wire::field::endpoint, kEndpointCharacters);
    const bool removed = call.store.write(
        [&](Connection& c) { return push::removeSubscription(c, student.id, endpoint); });
    return removed ? "Deleted" : "Not Subscribed";
}

std::string teacherWireName(Connection& c, std::int64_t teacherId) {
    return c.exec("SELECT name FROM teachers WHERE id = $1", {teacherId}).text(0, 0);
}

} // namespace

void notifyStudentsOf(Call& call, Connection& c, std::int64_t teacherId, push::PushEvent event) {
    if (push::queueForTeacherStudents(c, teacherId,
                                      push::pushText(event, teacherWireName(c, teacherId))) > 0)
        call.queuedPush = true;
}

void notifyStudent(Call& call, Connection& c, std::int64_t teacherId, std::int64_t studentId,
                   push::PushEvent event) {
    // Most marks go to students with no subscription: they cost one look, not the teacher's
    // name and an insert, and wake no sender.
    if (push::hasSubscription(c, studentId))
        notifySubscribedStudent(call, c, teacherId, studentId, event);
}

void notifySubscribedStudent(Call& call, Connection& c, std::int64_t teacherId,
                             std::int64_t studentId, push::PushEvent event) {
    if (push::queueForStudent(c, studentId, push::pushText(event, teacherWireName(c, teacherId))) >
        0)
        call.queuedPush = true;
}

void addPushEndpoints(Endpoints& out) {
    using namespace wire::endpoint;
    out.push_back(row(Get_Push_Key, {Access::SignedIn}, Lane::Read, pushKey));
    out.push_back(row(Save_Subscription, {Access::Student}, Lane::Write, saveSubscription));
    out.push_back(row(Delete_Subscription, {Access::Student}, Lane::Write, deleteSubscription));
}

} // namespace sabora::server
