#include "app/App.h"
#include "screens/Layout.h"
#include "screens/Layouts.h"
#include "screens/shell/ArabicTextFixer.h"
#include "screens/shell/MainMenu_Manager.h"
#include "screens/staff/Upload_Images.h"
#include "screens/staff/teacher_schedule.h"

namespace sabora {
namespace {

using namespace layout;

// A short how-to over the screen, with its own button to put it away.
Panel& helpPanel(Screen& screen) {
    auto& help = messagePanel(screen, "teacher_schedule.HelpPanel",
                              "Paste the schedule's address, then Save.");
    help.frame = {262, 210, 500, 170};
    help.children.front()->frame = {282, 236, 460, 40};
    button(screen, &help, "teacher_schedule.HelpPanel.OK", "OK", {452, 310, 120, 44},
           [&help] { help.set_shown(false); });
    return help;
}

} // namespace

void buildPublishScheduleScreen(Screen& screen, App& app) {
    navigation(screen, app);
    // The server's picture is drawn in the viewer's fixed area (x 200 to 800, y 20 to 460), so
    // the title sits to its right and the form and buttons below it, in reading order: the
    // caption, the address, Save, Help.
    auto& heading = title(screen, "Schedule");
    heading.frame = {808, 12, 200, 40};

    auto& c = screen.make<teacher_schedule>(app);
    auto& caption = label(screen, nullptr, "PublishScheduleScreen.Caption", "رابط الجدول",
                          {16, 476, 168, 40}, TextStyle::centred());
    c.ScheduleAddress = &field(screen, nullptr, "teacher_schedule.ScheduleAddress",
                               "Schedule address", {200, 474, 440, 44});
    c.ScheduleAddress->on_change.push_back([&c] { c.Check_Interactability(); });
    c.saveBtn = &button(screen, nullptr, "teacher_schedule.saveBtn", "Save", {656, 474, 144, 44},
                        [&c] { c.UploadSchedule(); });
    c.saveBtn->interactable = false;
    auto& help = helpPanel(screen);
    button(screen, nullptr, "teacher_schedule.ShowPanel(HelpPanel)", "Help", {816, 474, 168, 44},
           [&c, &help] { c.ShowPanel(&help); });

    auto& viewer = screen.make<Upload_Images>(app);
    button(screen, nullptr, "Upload_Images.drawImage", "Show the picture", {262, 536, 240, 44},
           [&viewer] { viewer.drawImage(); });
    button(screen, nullptr, "Upload_Images.RedirectMe", "Send a test SMS", {522, 536, 240, 44},
           [&viewer] { viewer.RedirectMe(); });

    Label* done = nullptr;
    c.DonePanel = &messagePanel(screen, "teacher_schedule.DonePanel", "تم حفظ الجدول", &done);
    refusedAddressNotice(screen);
    c.LoadingScreen = &loadingOverlay(screen, "teacher_schedule.LoadingScreen");
    viewer.LoadingScreen = &loadingOverlay(screen, "Upload_Images.LoadingScreen");

    auto& fixer = screen.make<ArabicTextFixer>(app);
    c.Fix = &fixButton(screen, "teacher_schedule.Fix", fixer, {&caption, done});
}

} // namespace sabora
