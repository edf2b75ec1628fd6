/*
 * Builds the contact screen: six rows of name, phone and call button, driven by a table, with two
 * page-wide buttons below them. The table pairs each row's widget names with the controller fields
 * that point to its labels, so one loop both creates the widgets and wires them to the controller.
 */
#include <array>

#include "app/App.h"
#include "screens/Layout.h"
#include "screens/Layouts.h"
#include "screens/shell/MainMenu_Manager.h"
#include "screens/student/contact_us.h"

namespace sabora {

void buildContactScreen(Screen& screen, App& app) {
    using namespace layout;
    navigation(screen, app);
    title(screen, "Contact us");
    auto& c = screen.make<contact_us>(app);

    struct Person {
        const char* nameField;
        const char* phoneField;
        const char* caption; // shown until the contacts arrive
        // A pointer to member lets the loop store each new label in the right controller field
        // without a branch per person.
        Label* contact_us::*name;
        Label* contact_us::*phone;
    };
    static constexpr std::array<Person, 6> kPeople{{
        {"Teacher", "Phone", "Teacher", &contact_us::Teacher, &contact_us::Phone},
        {"Asst1", "Phone1", "Assistant 1", &contact_us::Asst1, &contact_us::Phone1},
        {"Asst2", "Phone2", "Assistant 2", &contact_us::Asst2, &contact_us::Phone2},
        {"Asst3", "Phone3", "Assistant 3", &contact_us::Asst3, &contact_us::Phone3},
        {"Asst4", "Phone4", "Assistant 4", &contact_us::Asst4, &contact_us::Phone4},
        {"Asst5", "Phone5", "Assistant 5", &contact_us::Asst5, &contact_us::Phone5},
    }};
    const std::string prefix = "contact_us.";
    float y = 76;
    for (const Person& p : kPeople) {
        Label& name = label(screen, nullptr, prefix + p.nameField, p.caption, {112, y, 380, 44});
        Label& phone = label(screen, nullptr, prefix + p.phoneField, "", {508, y, 240, 44});
        c.*p.name = &name;
        c.*p.phone = &phone;
        // The lambda captures the label that the screen made, not the loop's row data, so each
        // button passes its own row's phone label.
        button(screen, nullptr, prefix + "Press_To_Call(" + p.phoneField + ")", "Call",
               {764, y + 2, 148, 40}, [&c, &phone] { c.Press_To_Call(phone); });
        y += 56;
    }
    // After six rows of 56 from 76, y is 412, which puts these two buttons at 436.
    button(screen, nullptr, "contact_us.redirectMe", "Our group page", {292, y + 24, 210, 48},
           [&c] { c.redirectMe(); });
    button(screen, nullptr, "contact_us.GetContacts", "Load again", {522, y + 24, 210, 48},
           [&c] { c.GetContacts(); });
    refusedAddressNotice(screen);
    c.LoadingScreen = &loadingOverlay(screen, "contact_us.LoadingScreen");
}

} // namespace sabora
