#include "app/App.h"
#include "screens/Layout.h"
#include "screens/Layouts.h"
#include "screens/shell/MainMenu_Manager.h"
#include "screens/student/All_Marks.h"

namespace sabora {

void buildAllMarksScreen(Screen& screen, App& app) {
    using namespace layout;
    navigation(screen, app);
    title(screen, "All my marks");
    auto& marks = screen.make<All_Marks>(app);

    marks.Welcome = &label(screen, nullptr, "All_Marks.Welcome", "Marks from ", {312, 56, 400, 32},
                           TextStyle::centred(1.05f));
    // Side by side in the window; on a phone the page stacks them, each scaled to its width,
    // so neither is much wider than the phone's page.
    marks.Table = &screen.add<Chart>(nullptr, "All_Marks.Table");
    marks.Table->frame = {24, 96, 472, 460};
    marks.MarksChart = &screen.add<Chart>(nullptr, "All_Marks.MarksChart");
    marks.MarksChart->frame = {520, 96, 480, 460};
    marks.Status =
        &label(screen, nullptr, "All_Marks.Status", "", {212, 560, 600, 32}, TextStyle::centred());
    marks.LoadingScreen = &loadingOverlay(screen, "All_Marks.LoadingScreen");
}

} // namespace sabora
