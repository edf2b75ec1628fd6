#include "app/App.h"
#include "screens/Layout.h"
#include "screens/Layouts.h"
#include "screens/shell/MainMenu_Manager.h"

namespace sabora {

void buildViewStudentScreen(Screen& screen, App& app) {
    auto& nav = layout::placeholderScreen(screen, app, "View a student");
    nav.FirstPanel =
        &layout::panel(screen, nullptr, "ViewStudentScreen.Page1", {0, 60, 1024, 540}, true);
    nav.SecondPanel =
        &layout::panel(screen, nullptr, "ViewStudentScreen.Page2", {0, 60, 1024, 540}, false);
    nav.ThirdPanel =
        &layout::panel(screen, nullptr, "ViewStudentScreen.Page3", {0, 60, 1024, 540}, false);
}

} // namespace sabora
