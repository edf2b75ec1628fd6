#include "app/App.h"
#include "screens/Layout.h"
#include "screens/Layouts.h"
#include "screens/shell/MainMenu_Manager.h"

namespace sabora {

void buildRegistrationScreen(Screen& screen, App& app) {
    auto& nav = layout::placeholderScreen(screen, app, "Register");
    nav.FirstPanel =
        &layout::panel(screen, nullptr, "RegistrationScreen.Page1", {0, 60, 1024, 540}, true);
    nav.SecondPanel =
        &layout::panel(screen, nullptr, "RegistrationScreen.Page2", {0, 60, 1024, 540}, false);
    nav.ThirdPanel =
        &layout::panel(screen, nullptr, "RegistrationScreen.Page3", {0, 60, 1024, 540}, false);
}

} // namespace sabora
