#pragma once
// How far down a label's text may run when it needs more lines than its frame holds: over the
// empty space below it, to just above the nearest widget there that shows something, and never
// out of the layer it is drawn in (the panel that covers what lies below, or the canvas). A
// long announcement so wraps at a readable size instead of shrinking or being cut off.
#include <vector>

#include "app/Widgets.h"

namespace sabora {

// The lowest y the label's text may reach; at least the bottom of its own frame.
float roomBottom(const Label& label, const std::vector<Widget*>& widgets);

} // namespace sabora
