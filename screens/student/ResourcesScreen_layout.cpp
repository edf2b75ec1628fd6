/*
 * Builds the resources screen around one load_res controller: a dropdown of resources, a button
 * that opens the pick, one that opens the first resource and one that loads the list again. The
 * open button starts disabled, and every change of the dropdown calls Check_Interactability.
 */
#include "app/App.h"
#include "screens/Layout.h"
#include "screens/Layouts.h"
#include "screens/shell/ArabicTextFixer.h"
#include "screens/shell/MainMenu_Manager.h"
#include "screens/student/load_res.h"

namespace sabora {

void buildResourcesScreen(Screen& screen, App& app) {
    using namespace layout;
    navigation(screen, app);
    title(screen, "Resources");
    auto& c = screen.make<load_res>(app);

    Column column(312, 90, 400, 14);
    auto& heading = label(screen, nullptr, "ResourcesScreen.Heading", "ملفات ومراجع المادة",
                          column.row(48), TextStyle::centred(1.3f));
    c.resourcesList =
        &dropdown(screen, nullptr, "load_res.resourcesList", {"Choose a resource"}, column.row());
    // The callback holds the controller by reference, so the controller must live as long as the
    // dropdown can fire.
    c.resourcesList->on_change.push_back([&c] { c.Check_Interactability(); });
    column.skip(6);
    c.btn =
        &button(screen, nullptr, "load_res.btn", "Open", column.row(48), [&c] { c.redirectMe(); });
    c.btn->interactable = false; // nothing is picked yet
    button(screen, nullptr, "load_res.ReadSchedule", "Open the first resource", column.row(48),
           [&c] { c.ReadSchedule(); });
    button(screen, nullptr, "load_res.FillList", "Load again", column.row(48),
           [&c] { c.FillList(); });
    refusedAddressNotice(screen);
    c.LoadingScreen = &loadingOverlay(screen, "load_res.LoadingScreen");

    auto& fixer = screen.make<ArabicTextFixer>(app);
    // The fixer receives just the labels listed here, so another Arabic label has to be added to
    // the list.
    c.Fix = &fixButton(screen, "load_res.Fix", fixer, {&heading});
}

} // namespace sabora
