#pragma once
// Checks that layout tests of every area share: captions shaped once, and widgets that neither
// overlap nor leave the window.
#include <string>

#include "tests/support/TestApp.h"

namespace sabora::test {

// Opens `screen` from `from` twice: each copy of the screen shapes the label's caption once.
void expectShapedOncePerCopy(TestApp& t, int from, int screen, const std::string& label);

bool overlaps(const Rect& a, const Rect& b);
bool inside(const Rect& inner, const Rect& outer);
// A popup (message box or overlay) lies over the screen on purpose.
bool inPopup(const Widget& w);

// No two widgets on view overlap, each lies inside the window and has an area, and a popup's
// widgets lie inside it. `state` names what is on view in the failure messages.
void expectNoOverlap(TestApp& t, const std::string& state);

} // namespace sabora::test
