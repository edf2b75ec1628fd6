// The session's own exchanges: who it belongs to, and signing out.
#include "server/accounts/DeviceCookies.h"
#include "server/accounts/SessionLife.h"
#include "server/accounts/Sessions.h"
#include "server/common/Digest.h"
#include "server/common/Refusal.h"
#include "server/endpoints/Endpoints.h"
#include "server/endpoints/LoginReply.h"
#include "server/push/Outbox.h"
#include "server/store/Store.h"
#include "wire/Endpoints.h"

#include <optional>
#include <string>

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
    // No session is an answer here, not a refusal: the app asks before anyone signed in.
    try {
        checkAccess({Access::SignedIn}, call);
    } catch (const Refusal&) {
        return std::string(wire::reply::NoMatch);
    }
    const Rows r = call.store.read([&](Connection& c) {
        return c.exec("SELECT id, kind, name, student_mobile, centre, "
                      "COALESCE(username_key, '') FROM accounts WHERE id = $1",
                      {call.account.id});
    });
    if (r.empty())
        return std::string(wire::reply::NoMatch);
    const std::string key = r.text(0, 5);
    const bool due = call.store.read([&](Connection& c) { return renewalDue(call, c); });
    const bool deviceKnown = key.empty() || call.store.read([&](Connection& c) {
        return hasDeviceCookie(call, c, key);
    });
    if (due || !deviceKnown)
        call.store.write([&](Connection& c) {
            if (!renewLastingSession(call, c) && !deviceKnown)
                issueDeviceCookie(call, c, key);
        });
    return loginReply(r.integer(0, 0), r.text(0, 1), r.text(0, 2), r.text(0, 3), r.text(0, 4));
}

// The endpoint of the browser's subscription the log-out names, if it is to be deleted: only
// a signed-in caller's own, and a faulty one never keeps the session from ending.
std::optional<std::string> subscriptionToDelete(Call& call) {
    constexpr std::size_t kEndpointBytes = 2000;
    const std::optional<std::string_view> endpoint = call.form.find(wire::field::endpoint);
    if (!endpoint || endpoint->empty() || endpoint->size() > kEndpointBytes)
        return std::nullopt;
    try {
        checkAccess({Access::SignedIn}, call);
    } catch (const Refusal&) {
        return std::nullopt;
    }
    return std::string(*endpoint);
}

// Ends the caller's session and clears its cookie; with no session there is nothing to end.
// The browser's subscription goes in the same write, so none outlives the session it was for.
std::string logOut(Call& call) {
    const std::optional<std::string> endpoint = subscriptionToDelete(call);
    const std::int64_t accountId = call.account.id;
    call.store.write([&](Connection& c) {
        // The session first: a subscription being saved holds the session's row until it is
        // committed (Save_Subscription.php), so its subscription is there to be removed here.
        endSession(call, c);
        if (endpoint)
            push::removeSubscription(c, accountId, *endpoint);
    });
    return "Signed out.";
}

} // namespace

void addSessionEndpoints(Endpoints& out) {
    // Both public: with no session, who it belongs to is "no one" and there is nothing to end.
    // Both write (a renewal, a device cookie, the session's end).
    out.push_back(row(wire::endpoint::Who_Am_I, {Access::Public}, Lane::Write, whoAmI));
    out.push_back(row(wire::endpoint::Log_Out, {Access::Public}, Lane::Write, logOut));
}

} // namespace sabora::server
