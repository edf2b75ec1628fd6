/*
 * Compares widget frames as half-open rectangles and reports breaches as non-fatal test failures,
 * so one run lists every offending widget. expectNoOverlap builds on the three predicates above
 * it.
 */
#include "tests/support/LayoutChecks.h"

#include <vector>

namespace sabora::test {

void expectShapedOncePerCopy(TestApp& t, int from, int screen, const std::string& label) {
    for (int copy = 0; copy < 2; ++copy) {
        t.openScreen(from);
        t.openScreen(screen);
        const std::string& text = t.widget<Label>(label).text;
        EXPECT_TRUE(text.starts_with("shaped[h](")) << text;
        EXPECT_EQ(text.find("shaped", 1), std::string::npos) << "shaped twice: " << text;
    }
}

bool overlaps(const Rect& a, const Rect& b) {
    // Strict comparisons let neighbours touch: spans 0 to 10 and 10 to 20 do not overlap.
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

bool inside(const Rect& inner, const Rect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

bool inPopup(const Widget& w) {
    // Climbs the whole chain of parents, so a widget nested in a plain panel inside a popup counts
    // too.
    for (const Panel* p = w.parent(); p; p = p->parent())
        if (p->opaque || p->overlay)
            return true;
    return false;
}

void expectNoOverlap(TestApp& t, const std::string& state) {
    std::vector<const Widget*> shown;
    for (const Widget* w : t.app.screen().widgets()) {
        // Comes before the visibility filter, so hidden widgets directly in a popup must fit as
        // well.
        if (w->parent() && (w->parent()->opaque || w->parent()->overlay)) {
            EXPECT_TRUE(inside(w->frame, w->parent()->frame)) << state << ": " << w->name();
        }
        if (w->kind() == WidgetKind::Panel || !w->visible() || inPopup(*w))
            continue;
        EXPECT_TRUE(inside(w->frame, {0, 0, kCanvasWidth, kCanvasHeight}))
            << state << ": " << w->name();
        EXPECT_GT(w->frame.w * w->frame.h, 0) << state << ": " << w->name();
        // Comparing only with widgets already accepted tests each pair once.
        for (const Widget* other : shown) {
            EXPECT_FALSE(overlaps(w->frame, other->frame))
                << state << ": " << w->name() << " overlaps " << other->name();
        }
        shown.push_back(w);
    }
}

} // namespace sabora::test
