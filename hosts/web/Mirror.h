#pragma once
// Mirrors a screen's widget tree into page elements, sending only what changed since the last
// frame. A new screen (another number, or widgets of other names, kinds or parents) clears the
// page and builds its elements afresh under a new generation; input that the page sends for an
// older generation names widgets that are gone and is dropped.
#include <cstdint>
#include <string>
#include <vector>

#include "app/Screen.h"
#include "app/Widgets.h"
#include "app/platform/Pictures.h"
#include "hosts/common/RememberingShaper.h"

namespace sabora::web {

// Which way a text is laid out: left to right, right to left from its logical order (the
// browser shapes, wraps and reads it out itself), or exactly as it lies (display-order text
// that the app shaped and then added to, which only reads right as the one line it is).
enum class Reading { LeftToRight, RightToLeft, AsLaidOut };

// What an element tells the browser beyond its text, read off the widget tree once.
struct Description {
    std::string label;        // the accessible name of a field or a list
    std::string autocomplete; // a field's autocomplete token
    std::string inputMode;    // a field's inputmode; empty for the usual keyboard
    bool link = false;        // a button for a side errand, shown as a link
    int enter = -1;           // the element of the button that Enter in this field taps
    bool column = false;      // a field of a column: Enter moves on to `next`, or leaves the field
    int next = -1;            // the element of the field below a field of a column
};

// Where the mirror's calls go: the page's script in the browser, a recorder in tests.
class ElementSink {
public:
    virtual ~ElementSink() = default;
    virtual void reset(std::uint32_t generation, const std::string& screenName) = 0;
    virtual void create(int id, WidgetKind kind, int parent, const std::string& name, bool masked,
                        bool opaque, bool overlay) = 0;
    // `where` is relative to the parent panel; `order` ranks widgets in reading order.
    virtual void frame(int id, const Rect& where, int order) = 0;
    virtual void style(int id, const TextStyle& style) = 0;
    virtual void text(int id, const std::string& text) = 0;
    virtual void placeholder(int id, const std::string& text) = 0;
    virtual void describe(int id, const Description& description) = 0;
    virtual void reading(int id, Reading reading) = 0;
    // How tall a label may grow, down over the empty room below it (hosts/common/LabelRoom.h).
    virtual void room(int id, float height) = 0;
    // A panel that flows (Panel::flows), and the gap the layout keeps between its cards: the
    // page stacks them and lets the panel scroll (hosts/common/Flow.h).
    virtual void flows(int id, float gap) = 0;
    virtual void shown(int id, bool shown) = 0;
    virtual void enabled(int id, bool enabled) = 0;
    virtual void focus(int id) = 0;
    virtual void options(int id, const std::vector<std::string>& options) = 0;
    virtual void selected(int id, int index) = 0;
    virtual void picture(int slot, const Picture& picture, bool changed, const Rect& where) = 0;
    virtual void picturesEnd(int count) = 0;
    // A chart widget's shapes, relative to its frame, as shapesText writes them.
    virtual void shapes(int id, float width, float height, const std::string& encoded) = 0;
};

// Shapes as the page's script reads them: one record per shape, records ended by U+001E and
// fields cut by U+001F, which no chart text holds: "r" x y w h colour, "l" x1 y1 x2 y2 width
// colour, "t" x y size align colour text; colours as #rrggbbaa, align 0 start, 1 centre, 2 end.
std::string shapesText(const std::vector<Shape>& shapes);

class Mirror {
public:
    // `shaped`, the app's shaper, gives back the logical text of what the app shaped, which the
    // page is given in its place; without it shaped text is shown as it lies.
    explicit Mirror(ElementSink& sink, const RememberingShaper* shaped = nullptr)
        : m_sink(sink), m_shaped(shaped) {}

    void update(const Screen& screen);
    std::uint32_t generation() const { return m_generation; }
    // The widget an element of `generation` stands for; null when that tree is gone.
    Widget* widget(std::uint32_t generation, int id) const;

    // The page's field holds `text` already, because the user typed it there: not sent back.
    void typed(std::uint32_t generation, int id, const std::string& text);

    // The pictures of one drawing pass, in the order drawn.
    void pictures(const std::vector<std::pair<const Picture*, Rect>>& drawn);

    // Reading order of a widget in its panel: rows top to bottom, then left to right.
    static int readingOrder(const Rect& frame);
    // How a text that holds no remembered display form is laid out.
    static Reading readingOf(std::string_view text);

private:
    // What the page shows of one widget.
    struct Shown {
        std::string text;
        std::string placeholder;
        std::vector<std::string> options;
        int selected = 0;
        bool shown = true;
        bool enabled = true;
        bool focus = false;
        Reading reading = Reading::LeftToRight;
        float room = 0;
        Rect frame;
        TextStyle style;
        std::uint64_t drawing = 0; // a chart's shapes generation
    };
    struct ShownPicture {
        const Picture* picture = nullptr;
        std::uint64_t generation = 0;
        Rect where;
    };

    bool sameTree(const Screen& screen, const std::vector<Widget*>& widgets) const;
    void rebuild(const Screen& screen, const std::vector<Widget*>& widgets);
    void sync(int id, const Widget& widget, bool initial);
    void sendRoom(int id, const Label& label, bool initial);
    Description description(std::size_t index) const;
    // What a text is to the page: a label's words, drawn as typed (hosts/common/TypedText.h);
    // a button's caption; or a field's or a chart's own text, which goes as it is.
    enum class TextOf { Label, Caption, Own };
    void sendText(int id, const std::string& text, bool initial, TextOf of);

    ElementSink& m_sink;
    const RememberingShaper* m_shaped;
    std::uint32_t m_generation = 0;
    int m_screenNumber = -1;
    std::vector<Widget*> m_widgets;
    std::vector<std::string> m_names;
    std::vector<WidgetKind> m_kinds;
    std::vector<const Panel*> m_parents;
    std::vector<Shown> m_shown;
    std::vector<ShownPicture> m_pictures;
};

} // namespace sabora::web
