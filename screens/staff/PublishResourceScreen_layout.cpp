/*
 * Builds the form where staff type a topic and a link, then clear or save them. The save_res
 * controller is made first, because the callbacks hold a reference to it. Edits then reach its
 * check_Interactability, Clear its ClearFields and Save its UploadRes.
 */
#include "app/App.h"
#include "screens/Layout.h"
#include "screens/Layouts.h"
#include "screens/shell/ArabicTextFixer.h"
#include "screens/shell/MainMenu_Manager.h"
#include "screens/staff/save_res.h"

namespace sabora {

void buildPublishResourceScreen(Screen& screen, App& app) {
    using namespace layout;
    navigation(screen, app);
    title(screen, "Publish a resource");

    auto& c = screen.make<save_res>(app);
    Column column(312, 90, 400, 14);
    auto& heading = label(screen, nullptr, "PublishResourceScreen.Heading", "إضافة مصدر للمذاكرة",
                          column.row(48), TextStyle::centred(1.2f, true));
    c.topicField = &field(screen, nullptr, "save_res.topicField", "Topic", column.row());
    c.resLink = &field(screen, nullptr, "save_res.resLink", "Link", column.row());
    for (TextField* f : {c.topicField, c.resLink})
        f->on_change.push_back([&c] { c.check_Interactability(); });
    column.skip(6);
    // Both buttons share one row of height 48, divided at 0.5, with Clear before Save.
    auto [clear, save] = column.split(0.5f, 48);
    button(screen, nullptr, "save_res.ClearFields", "Clear", clear, [&c] { c.ClearFields(); });
    c.saveBtn = &button(screen, nullptr, "save_res.saveBtn", "Save", save, [&c] { c.UploadRes(); });
    c.saveBtn->interactable = false;

    // Set by messagePanel below and then listed with the heading for the fix button, so the panel
    // must be built first.
    Label* done = nullptr;
    c.DonePanel = &messagePanel(screen, "save_res.DonePanel", "تم حفظ المصدر", &done);
    c.LoadingScreen = &loadingOverlay(screen, "save_res.LoadingScreen");

    auto& fixer = screen.make<ArabicTextFixer>(app);
    c.Fix = &fixButton(screen, "save_res.Fix", fixer, {&heading, done});
}

} // namespace sabora
