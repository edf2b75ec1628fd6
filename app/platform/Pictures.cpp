/*
 * Moves a shape by an offset and hands it to the matching primitive of the drawing pass.
 */
#include "app/platform/Pictures.h"

namespace sabora {

void drawShape(DrawPass& pass, const Shape& shape, Point offset) {
    const auto moved = [offset](Point p) { return Point{p.x + offset.x, p.y + offset.y}; };
    if (const auto* rect = std::get_if<FilledRect>(&shape)) {
        // Works on a copy, so the caller's shape keeps its own position and can be drawn again
        // elsewhere.
        FilledRect r = *rect;
        r.where.x += offset.x;
        r.where.y += offset.y;
        pass.fill(r);
    } else if (const auto* line = std::get_if<Line>(&shape)) {
        pass.line({moved(line->from), moved(line->to), line->width, line->colour});
    } else if (const auto* text = std::get_if<TextAt>(&shape)) {
        TextAt t = *text;
        t.at = moved(t.at);
        pass.text(t);
    }
}

} // namespace sabora
