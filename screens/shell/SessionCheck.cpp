#include "screens/shell/SessionCheck.h"

#include "app/App.h"
#include "app/Backend.h"
#include "app/Screens.h"
#include "app/UserContext.h"
#include "app/platform/Platform.h"
#include "screens/accounts/login.h"

namespace sabora {

void SessionCheck::start() {
    // Once a run: a later start screen comes after signing out, whose exchange may not have
    // reached the server yet.
    if (platform().http.keepsCookiesAcrossRuns() && app().firstTime("session check"))
        run(WhoAmI());
}

Task SessionCheck::WhoAmI() {
    const Reply reply = co_await backend().checked(wire::endpoint::Who_Am_I, Form());
    if (reply.failed || reply.text.find(wire::reply::NoMatch) != std::string::npos)
        co_return;
    if (!storeLoginReply(reply.text, user()))
        co_return;
    open(user().state == login::kStaffKind ? StaffMenuScreen : StudentHomeScreen);
}

} // namespace sabora
