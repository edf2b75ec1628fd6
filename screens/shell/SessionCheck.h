#pragma once
// The start screen's session check: where the host keeps the server's cookies across runs (the
// browser), the app may start with a session still signed in. Once a run, on its first start
// screen, it asks the server who the session belongs to and opens that account's hub; with no
// session it leaves the start screen as it is.
#include "app/Controller.h"
#include "app/Task.h"

namespace sabora {

class SessionCheck : public Controller {
public:
    using Controller::Controller;

    void start() override;

    Task WhoAmI();
};

} // namespace sabora
