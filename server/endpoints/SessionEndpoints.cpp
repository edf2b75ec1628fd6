// The session's own exchanges: who it belongs to, and signing out.
#include "server/accounts/DeviceCookies.h"
#include "server/accounts/SessionLife.h"
#include "server/accounts/Sessions.h"
#include "server/common/Digest.h"
#include "server/endpoints/Endpoints.h"
#include "server/endpoints/LoginReply.h"
#include "wire/Endpoints.h"

namespace sabora::server {
namespace {

bool renewalDue(Call& call, Connection& c) {
    const std::int64_t now = call.services.clock.now();
    return !c.exec("SELECT 1 FROM session_starts WHERE token_hash = $1 AND lasting = 1 "
                   "AND renewed_at < $2",
                   {hexDigest(call.sessionToken), now - call.services.settings.lastingRenewSeconds})
                .empty();
}

// The login reply of the session's account, or the negative word when no one is signed in.
// A reply sets one cookie: a lasting session's due renewal first; else, for a device that has
// no device cookie for the name yet, one (the app asks this right after a login, whose own
// reply carries the session's cookie).
std::string whoAmI(Call& call) {
    const std::optional<Account>& account = signedInAccount(call);
    if (!account)
        return std::string(wire::reply::NoMatch);
    const Rows r = call.services.db.read([&](Connection& c) {
        return c.exec("SELECT id, kind, name, student_mobile, centre, "
                      "COALESCE(username_key, '') FROM accounts WHERE id = $1",
                      {account->id});
    });
    if (r.empty())
        return std::string(wire::reply::NoMatch);
    const std::string key = r.text(0, 5);
    const bool due = call.services.db.read([&](Connection& c) { return renewalDue(call, c); });
    const bool deviceKnown = key.empty() || call.services.db.read([&](Connection& c) {
        return hasDeviceCookie(call, c, key);
    });
    if (due || !deviceKnown)
        call.services.db.write([&](Connection& c) {
            if (!renewLastingSession(call, c) && !deviceKnown)
                issueDeviceCookie(call, c, key);
        });
    return loginReply(r.integer(0, 0), r.text(0, 1), r.text(0, 2), r.text(0, 3), r.text(0, 4));
}

// Ends the caller's session and clears its cookie; with no session there is nothing to end.
std::string logOut(Call& call) {
    call.services.db.write([&](Connection& c) { endSession(call, c); });
    return "Signed out.";
}

} // namespace

void addSessionEndpoints(Endpoints& out) {
    out.push_back({"/Who_Am_I.php", false, whoAmI});
    out.push_back({"/Log_Out.php", false, logOut});
}

} // namespace sabora::server
