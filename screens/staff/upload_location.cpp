/*
 * Joins a location's name and address into one value, keeps it in locAddress, logs it and
 * publishes it; the save button is usable only while both fields are filled.
 */
#include "screens/staff/upload_location.h"

#include "app/platform/Platform.h"
#include "wire/Separators.h"

namespace sabora {

void upload_location::start() {
    Fix->click();
}

void upload_location::Check_Interactability() {
    btn->interactable = publishing::allFilled({nameField, locField});
}

void upload_location::Save_Location() {
    run(saveLoation());
}

Task upload_location::saveLoation() {
    // Kept and logged before the request goes out.
    locAddress = publishing::joined(nameField->text, kLocationAddressSeparator, locField->text);
    platform().log.write(locAddress);
    return publish(publishing::kLocation, locAddress, {}, LoadingScreen, DonePanel);
}

} // namespace sabora
