/*
 * Builds the form where staff enter a place name and an address and save them. The upload_location
 * controller is made first, because the field and button callbacks hold a reference to it, and its
 * pointers are filled as each widget is created.
 */
#include "app/App.h"
#include "screens/Layout.h"
#include "screens/Layouts.h"
#include "screens/shell/ArabicTextFixer.h"
#include "screens/shell/MainMenu_Manager.h"
#include "screens/staff/upload_location.h"

namespace sabora {

void buildPublishLocationScreen(Screen& screen, App& app) {
    using namespace layout;
    navigation(screen, app);
    title(screen, "Publish a location");

    auto& c = screen.make<upload_location>(app);
    Column column(312, 90, 400, 14);
    auto& heading = label(screen, nullptr, "PublishLocationScreen.Heading", "إضافة مكان الدرس",
                          column.row(48), TextStyle::centred(1.2f, true));
    c.nameField = &field(screen, nullptr, "upload_location.nameField", "Place name", column.row());
    c.locField = &field(screen, nullptr, "upload_location.locField", "Address", column.row());
    for (TextField* f : {c.nameField, c.locField})
        f->on_change.push_back([&c] { c.Check_Interactability(); });
    column.skip(6);
    c.btn = &button(screen, nullptr, "upload_location.btn", "Save", column.row(48),
                    [&c] { c.Save_Location(); });
    // Save starts disabled, and the wiring here runs Check_Interactability only when one of the
    // two fields changes.
    c.btn->interactable = false;

    // messagePanel stores its label here, so it has to run before the fix button is built;
    // otherwise that button's list would hold a null label.
    Label* done = nullptr;
    c.DonePanel = &messagePanel(screen, "upload_location.DonePanel", "تم حفظ المكان", &done);
    c.LoadingScreen = &loadingOverlay(screen, "upload_location.LoadingScreen");

    auto& fixer = screen.make<ArabicTextFixer>(app);
    c.Fix = &fixButton(screen, "upload_location.Fix", fixer, {&heading, done});
}

} // namespace sabora
