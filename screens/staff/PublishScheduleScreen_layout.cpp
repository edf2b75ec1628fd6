#include "app/App.h"
#include "screens/Layout.h"
#include "screens/Layouts.h"
#include "screens/shell/MainMenu_Manager.h"
#include "screens/staff/Upload_Images.h"

namespace sabora {

void buildPublishScheduleScreen(Screen& screen, App& app) {
    using namespace layout;
    layout::placeholderScreen(screen, app, "Publish the schedule");
    // The server's picture is drawn above these buttons, in the viewer's fixed area.
    auto& viewer = screen.make<Upload_Images>(app);
    button(screen, nullptr, "Upload_Images.drawImage", "Show the picture", {262, 480, 240, 44},
           [&viewer] { viewer.drawImage(); });
    button(screen, nullptr, "Upload_Images.RedirectMe", "Send a test SMS", {522, 480, 240, 44},
           [&viewer] { viewer.RedirectMe(); });
    viewer.LoadingScreen = &loadingOverlay(screen, "Upload_Images.LoadingScreen");
}

} // namespace sabora
