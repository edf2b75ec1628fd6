#include "app/App.h"
#include "screens/Layout.h"
#include "screens/Layouts.h"
#include "screens/shell/MainMenu_Manager.h"

namespace sabora {

void buildForgotPasswordScreen(Screen& screen, App& app) {
    layout::placeholderScreen(screen, app, "Forgotten password");
}

} // namespace sabora
