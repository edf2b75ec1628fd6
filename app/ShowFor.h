#pragma once
// A message panel shown for a number of seconds: a wait of the task that shows it.
#include "app/Task.h"

namespace sabora {

class Panel;

// Shows the panel at once and hides it when the wait is over; the wait counts as wait_seconds
// does.
class ShowFor final : public WaitSeconds {
public:
    ShowFor(const FrameClock& clock, Panel* panel, double seconds);
    void await_resume() const noexcept;

private:
    Panel* m_panel;
};

} // namespace sabora
