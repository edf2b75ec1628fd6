#include "app/App.h"
#include "screens/Layout.h"
#include "screens/Layouts.h"
#include "screens/shell/MainMenu_Manager.h"

namespace sabora {

void buildScheduleScreen(Screen& screen, App& app) {
    layout::placeholderScreen(screen, app, "Weekly schedule");
}

} // namespace sabora
