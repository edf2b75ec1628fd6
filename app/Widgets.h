#pragma once
// Widgets are plain data owned by their screen. Hosts read them every frame and hand input to
// the input door (app/Input.h), which makes the user_ calls for a widget the user can reach;
// those fire the bindings as a tap or keystroke would.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/platform/Pictures.h"

namespace sabora {

class Panel;

// The space in which layouts place widgets and hosts draw them, in pixels.
inline constexpr int kCanvasWidth = 1024;
inline constexpr int kCanvasHeight = 600;

enum class WidgetKind { Label, TextField, Dropdown, Button, Panel, Chart };

// How a host draws a widget's text. Hosts choose the font size from `size`.
struct TextStyle {
    enum class Align { Start, Centre, End } align = Align::Start;
    float size = 1.0f; // relative to the host's body text
    bool bold = false;

    static TextStyle centred(float size = 1.0f, bool bold = false) {
        return {Align::Centre, size, bold};
    }
};

class Widget {
public:
    Widget(WidgetKind kind, std::string name) : m_kind(kind), m_name(std::move(name)) {}
    virtual ~Widget() = default;
    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;

    WidgetKind kind() const { return m_kind; }
    const std::string& name() const { return m_name; }

    bool shown() const { return m_shown; }
    void set_shown(bool shown) { m_shown = shown; }
    // Shown, and every panel above shown too.
    bool visible() const;

    Panel* parent() const { return m_parent; }
    void set_parent(Panel* parent) { m_parent = parent; }

    // Where the layout places it, in pixels of the canvas.
    Rect frame;
    TextStyle style;

private:
    WidgetKind m_kind;
    std::string m_name;
    bool m_shown{true};
    Panel* m_parent{nullptr};
};

class Label : public Widget {
public:
    explicit Label(std::string name, std::string initialText = {})
        : Widget(WidgetKind::Label, std::move(name)), text(std::move(initialText)) {}
    std::string text;
};

class TextField : public Widget {
public:
    explicit TextField(std::string name) : Widget(WidgetKind::TextField, std::move(name)) {}
    std::string text;
    std::string placeholder;
    bool interactable{true};
    bool focus{false};
    bool masked{false}; // a password: shown as dots, never printed in the clear
    std::vector<std::function<void()>> on_change;

    // Typing: the text becomes `typed` and the change bindings run.
    void user_type(std::string typed);
};

class Dropdown : public Widget {
public:
    explicit Dropdown(std::string name, std::vector<std::string> initialOptions = {})
        : Widget(WidgetKind::Dropdown, std::move(name)), options(std::move(initialOptions)) {}
    std::vector<std::string> options;
    int selected{0};
    bool interactable{true};
    std::vector<std::function<void()>> on_change;

    // The text of the option at the selected index; empty when the index is outside the list.
    std::string selected_text() const;
    // Picking an option: the index changes and the change bindings run.
    void user_select(int index);
    // Brings the selected index back inside the list after the options shrank.
    void clamp_selection();
};

class Button : public Widget {
public:
    explicit Button(std::string name, std::string initialCaption = {})
        : Widget(WidgetKind::Button, std::move(name)), caption(std::move(initialCaption)) {}
    std::string caption;
    bool interactable{true};
    std::vector<std::function<void()>> on_click;

    // Raises the click event as a tap would, whatever the interactable flag says.
    void click();
};

class Panel : public Widget {
public:
    explicit Panel(std::string name) : Widget(WidgetKind::Panel, std::move(name)) {}
    // In drawing order; owned by the screen.
    std::vector<Widget*> children;
    bool opaque{false};  // draws a background over what lies below
    bool overlay{false}; // a loading overlay: covers the whole screen while shown
    // A feed of cards (its children), which may need more room than the layout can know: the
    // hosts stack them from its top in tree order, each as tall as its text needs and never
    // shorter than its frame, with the layout's gap between them; a card that shows nothing
    // takes no room. The panel scrolls when the cards pass its bottom.
    bool flows{false};
};

// A chart or grid: shapes that the core computed from its data, in pixels relative to the
// widget's frame. The screen's drawing pass draws them while the widget is visible; hosts draw
// nothing of their own.
class Chart : public Widget {
public:
    explicit Chart(std::string name) : Widget(WidgetKind::Chart, std::move(name)) {}

    const std::vector<Shape>& shapes() const { return m_shapes; }
    // Changes whenever the shapes do, so a host can keep what it drew.
    std::uint64_t generation() const { return m_generation; }
    void set_shapes(std::vector<Shape> shapes);

    // What the chart shows, in words: the page's text for readers of the screen, the driver's.
    std::string description;

private:
    std::vector<Shape> m_shapes;
    std::uint64_t m_generation{0};
};

} // namespace sabora
