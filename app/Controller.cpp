/*
 * Passes a controller's calls on to the app and the screen. Tasks belong to the screen and end
 * with it, waits are built on the app's clock, and a screen change is only queued until the frame
 * ends.
 */
#include "app/Controller.h"

#include "app/App.h"
#include "app/platform/Platform.h"
#include "wire/Text.h"

namespace sabora {

UserContext& Controller::user() {
    return m_app.user();
}
Backend& Controller::backend() {
    return m_app.backend();
}
Platform& Controller::platform() {
    return m_app.platform();
}
const Settings& Controller::settings() {
    return m_app.settings();
}

void Controller::run(Task task) {
    m_screen.tasks().adopt(std::move(task));
}
NextFrame Controller::next_frame() {
    return NextFrame(m_app.clock());
}
WaitSeconds Controller::wait_seconds(double seconds) {
    return {m_app.clock(), seconds};
}
ShowFor Controller::show_for(Panel* panel, double seconds) {
    return {m_app.clock(), panel, seconds};
}
bool Controller::openAddress(const std::string& address) {
    if (platform().opener.open(address))
        return true;
    // Either widget may be missing from the layout. The words are set before the task starts, so
    // the notice opens with the text for this refusal; the caller gets false without waiting for
    // it to hide.
    if (auto* words = m_screen.find<Label>(std::string(kRefusedAddressPanel) + ".Text"))
        words->text = trimBlanks(address).empty() ? kNothingPublished : kCannotOpen;
    if (auto* notice = m_screen.find<Panel>(kRefusedAddressPanel))
        run(showRefusal(notice));
    return false;
}
Task Controller::showRefusal(Panel* notice) {
    co_await show_for(notice, kRefusedAddressSeconds);
}
void Controller::open(int screen) {
    m_app.open(screen);
}
int Controller::shown_screen() const {
    return m_app.shownScreen();
}

} // namespace sabora
