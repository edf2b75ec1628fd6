#pragma once
// A component whose only work is to click its screen's Fix button when the screen opens.
#include "app/Controller.h"
#include "app/Widgets.h"

namespace sabora {

class FixOnOpen : public Controller {
public:
    using Controller::Controller;
    Button* Fix{};
    void start() override {
        if (Fix)
            Fix->click();
    }
};

} // namespace sabora
