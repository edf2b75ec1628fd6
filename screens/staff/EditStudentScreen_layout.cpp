#include "app/App.h"
#include "screens/Layout.h"
#include "screens/Layouts.h"
#include "screens/shell/MainMenu_Manager.h"

namespace sabora {

void buildEditStudentScreen(Screen& screen, App& app) {
    layout::placeholderScreen(screen, app, "Edit a student");
}

} // namespace sabora
