#pragma once
// Shows the fixed word "قلبي" in display form in its label.
#include "app/Controller.h"
#include "app/Widgets.h"

namespace sabora {

class FixArabicLetters : public Controller {
public:
    using Controller::Controller;
    Label* t1{};
    void FixText();
};

} // namespace sabora
