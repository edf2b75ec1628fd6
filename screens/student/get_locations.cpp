/*
 * Hands this screen's dropdown, record list and loading panel to the inherited helpers, so filling
 * and opening work on the same pair.
 */
#include "screens/student/get_locations.h"

namespace sabora {

void get_locations::start() {
    run(Fill_List());
}

void get_locations::FillList() {
    run(Fill_List());
}

void get_locations::redirectMe() {
    openPicked(*dd, locations);
}

void get_locations::Check_Interactability() {
    enableWhilePicked(*btn, *dd);
}

Task get_locations::Fill_List() {
    return fill(*dd, locations, LoadingScreen);
}

} // namespace sabora
