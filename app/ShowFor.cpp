/*
 * Shows the panel when the wait is constructed and hides it as the awaiting task resumes; the
 * panel may be null.
 */
#include "app/ShowFor.h"

#include "app/Widgets.h"

namespace sabora {

ShowFor::ShowFor(const FrameClock& clock, Panel* panel, double seconds)
    : WaitSeconds(clock, seconds), m_panel(panel) {
    if (m_panel)
        m_panel->set_shown(true);
}

void ShowFor::await_resume() const noexcept {
    if (m_panel)
        m_panel->set_shown(false);
}

} // namespace sabora
