#pragma once
// Turns a label's Arabic text into its joined, right-to-left display form, once per screen
// copy: the screen's Fix button is bound to one FixText call per label.
#include "app/Controller.h"
#include "app/Widgets.h"

namespace sabora {

class ArabicTextFixer : public Controller {
public:
    using Controller::Controller;
    // Diacritics dropped, Western digits shown as Arabic-Indic digits.
    void FixText(Label& label);
};

} // namespace sabora
