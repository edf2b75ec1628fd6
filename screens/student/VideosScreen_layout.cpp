#include "app/App.h"
#include "screens/Layout.h"
#include "screens/Layouts.h"
#include "screens/shell/MainMenu_Manager.h"

namespace sabora {

void buildVideosScreen(Screen& screen, App& app) {
    layout::placeholderScreen(screen, app, "Videos");
}

} // namespace sabora
