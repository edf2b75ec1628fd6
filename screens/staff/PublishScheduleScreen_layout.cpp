#include "app/App.h"
#include "screens/Layout.h"
#include "screens/Layouts.h"
#include "screens/shell/MainMenu_Manager.h"
#include "screens/staff/Upload_Images.h"

namespace sabora {

void buildPublishScheduleScreen(Screen& screen, App& app) {
    using namespace layout;
    navigation(screen, app);
    // The server's picture is drawn in the viewer's fixed area (x 200 to 800, y 20 to 460), so
    // the title sits to its right and the buttons below it.
    auto& heading = title(screen, "Schedule");
    heading.frame = {808, 12, 200, 40};
    auto& viewer = screen.make<Upload_Images>(app);
    button(screen, nullptr, "Upload_Images.drawImage", "Show the picture", {262, 480, 240, 44},
           [&viewer] { viewer.drawImage(); });
    button(screen, nullptr, "Upload_Images.RedirectMe", "Send a test SMS", {522, 480, 240, 44},
           [&viewer] { viewer.RedirectMe(); });
    viewer.LoadingScreen = &loadingOverlay(screen, "Upload_Images.LoadingScreen");
}

} // namespace sabora
