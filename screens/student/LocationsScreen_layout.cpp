/*
 * Builds the lesson locations screen and binds its dropdown and buttons to the controller. A
 * change of the pick lets the controller decide again whether the map button is usable, and a
 * second button repeats the fill.
 */
#include "app/App.h"
#include "screens/Layout.h"
#include "screens/Layouts.h"
#include "screens/shell/MainMenu_Manager.h"
#include "screens/student/get_locations.h"

namespace sabora {

void buildLocationsScreen(Screen& screen, App& app) {
    using namespace layout;
    navigation(screen, app);
    title(screen, "Lesson locations");
    auto& c = screen.make<get_locations>(app);

    Column column(312, 90, 400, 14);
    label(screen, nullptr, "LocationsScreen.Heading", "Where the lessons are held", column.row(48),
          TextStyle::centred(1.2f));
    // The one option given here keeps index 0 for "nothing picked", so places start at index 1.
    c.dd = &dropdown(screen, nullptr, "get_locations.dd", {"Choose a place"}, column.row());
    c.dd->on_change.push_back([&c] { c.Check_Interactability(); });
    column.skip(6);
    c.btn = &button(screen, nullptr, "get_locations.btn", "Show on the map", column.row(48),
                    [&c] { c.redirectMe(); });
    c.btn->interactable = false; // nothing is picked yet
    button(screen, nullptr, "get_locations.FillList", "Load again", column.row(48),
           [&c] { c.FillList(); });
    refusedAddressNotice(screen);
    c.LoadingScreen = &loadingOverlay(screen, "get_locations.LoadingScreen");
}

} // namespace sabora
