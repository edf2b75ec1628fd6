/*
 * Lays out the screen where staff publish an announcement or clear the old ones, and binds its
 * widgets to an announcements controller. Publishing goes straight from the button to
 * UploadAnnouncement, while clearing takes two steps: the clear button calls AskToClear, and
 * ConfirmClear is reached from the confirm panel. The panels for success, error and loading are
 * made here and handed to the controller.
 */
#include "app/App.h"
#include "screens/Layout.h"
#include "screens/Layouts.h"
#include "screens/shell/MainMenu_Manager.h"
#include "screens/staff/announcements.h"

namespace sabora {

void buildPublishAnnouncementScreen(Screen& screen, App& app) {
    using namespace layout;
    navigation(screen, app);
    title(screen, "Publish an announcement");
    auto& c = screen.make<announcements>(app);

    Column column(262, 100, 500, 14);
    label(screen, nullptr, "PublishAnnouncementScreen.Hint",
          "Students of your teacher see it with today's date.", column.row(36),
          TextStyle::centred());
    c.textfield =
        &field(screen, nullptr, "announcements.textfield", "Announcement text", column.row(48));
    c.textfield->on_change.push_back([&c] { c.CheckText(); });
    c.PublishButton = &button(screen, nullptr, "announcements.UploadAnnouncement", "Publish",
                              column.row(48), [&c] { c.UploadAnnouncement(); });
    // Runs the check once for the untouched field, since on_change has not fired yet. It comes
    // after textfield and PublishButton are set, so that both are there for it.
    c.CheckText();
    column.skip(30);
    label(screen, nullptr, "PublishAnnouncementScreen.ClearHint",
          "Clearing drops the announcements past their time.", column.row(36),
          TextStyle::centred(0.9f));
    c.ClearAnnouncements =
        &button(screen, nullptr, "announcements.ClearAnnouncements", "Clear old announcements",
                column.row(44), [&c] { c.AskToClear(); });
    // Lies over the middle of the form, from 230 to 390. Its two buttons are 200 wide, 30 in from
    // either side with 40 between them.
    auto& confirm =
        panel(screen, nullptr, "announcements.ConfirmPanel", {262, 230, 500, 160}, false);
    confirm.opaque = true;
    c.ConfirmPanel = &confirm;
    label(screen, &confirm, "announcements.ConfirmPanel.Text",
          "Clear the announcements past their time?", {282, 250, 460, 40},
          TextStyle::centred(1.1f));
    button(screen, &confirm, "announcements.ConfirmClear", "Clear them", {292, 320, 200, 48},
           [&c] { c.ConfirmClear(); });
    button(screen, &confirm, "announcements.CancelClear", "Keep them", {532, 320, 200, 48},
           [&c] { c.CancelClear(); });

    c.DonePanel = &messagePanel(screen, "announcements.DonePanel", "Announcement published.");
    c.ErrorPanel = &messagePanel(screen, "announcements.ErrorPanel",
                                 "Too many announcements: clear the old ones first.");
    c.LoadingScreen = &loadingOverlay(screen, "announcements.LoadingScreen");
}

} // namespace sabora
