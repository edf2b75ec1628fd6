#include "app/App.h"
#include "screens/Layout.h"
#include "screens/Layouts.h"
#include "screens/shell/MainMenu_Manager.h"

namespace sabora {

void buildAnnouncementsScreen(Screen& screen, App& app) {
    layout::placeholderScreen(screen, app, "Announcements");
}

} // namespace sabora
