#include "app/App.h"
#include "screens/Layout.h"
#include "screens/Layouts.h"
#include "screens/shell/MainMenu_Manager.h"

namespace sabora {

void buildResourcesScreen(Screen& screen, App& app) {
    layout::placeholderScreen(screen, app, "Resources");
}

} // namespace sabora
