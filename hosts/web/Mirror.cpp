/*
 * Keeps a page-side copy of the app's widgets in step by sending the sink just what differs from
 * what was last sent. Each update() first asks sameTree() whether the widgets are still the ones
 * known: if not, rebuild() starts a new generation and sends everything; if so, sync() compares
 * each widget with its entry in m_shown. A widget's id is its index in m_widgets, so m_widgets and
 * m_shown must stay parallel. Events from the page carry id and generation, which lets widget()
 * turn away those meant for an earlier tree.
 */
#include "hosts/web/Mirror.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "hosts/common/Flow.h"
#include "hosts/common/LabelRoom.h"
#include "hosts/common/TypedText.h"
#include "hosts/common/WidgetRoles.h"
#include "wire/Utf8.h"

namespace sabora::web {
namespace {

// A panel comes before its children in creation order, so its index is known by then.
int parentIndex(const Widget& widget, const std::vector<Widget*>& before) {
    for (std::size_t i = 0; i < before.size(); ++i)
        if (before[i] == widget.parent())
            return static_cast<int>(i);
    // Also the answer for a widget without a parent, since no entry in the list matches null.
    return -1;
}

// Widget frames are in canvas coordinates, but the page gets them relative to the parent: a widget
// at x 130 in a panel at x 100 is sent as 30.
Rect relative(const Widget& widget) {
    Rect where = widget.frame;
    if (const Panel* parent = widget.parent()) {
        where.x -= parent->frame.x;
        where.y -= parent->frame.y;
    }
    return where;
}

bool sameStyle(const TextStyle& a, const TextStyle& b) {
    return a.align == b.align && a.size == b.size && a.bold == b.bold;
}

// "%g" keeps six significant digits and drops trailing zeros, so 12.50 becomes "12.5" and 100
// becomes "100".
std::string number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

std::string colourText(const Colour& c) {
    // Exactly room for "#", eight hex digits and the NUL: 255, 128, 0, 255 gives "#ff8000ff".
    char text[10];
    std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", c.r, c.g, c.b, c.a);
    return text;
}

// Writes one record: \x1f between fields, \x1e after the last. Fields are not escaped here, so
// free text must go through withoutCuts() first.
void record(std::string& out, std::initializer_list<std::string> fields) {
    bool first = true;
    for (const auto& field : fields) {
        if (!first)
            out += '\x1f';
        out += field;
        first = false;
    }
    out += '\x1e';
}

// The two control characters cut the records; a text holding one keeps the rest of itself.
std::string withoutCuts(std::string text) {
    std::erase_if(text, [](char c) { return c == '\x1e' || c == '\x1f'; });
    return text;
}

} // namespace

// The first field names the shape, and with it the number and order of the fields after it;
// whoever reads the records depends on both. Shapes keep their order, so later ones can be drawn
// over earlier ones.
std::string shapesText(const std::vector<Shape>& shapes) {
    std::string out;
    for (const Shape& shape : shapes) {
        if (const auto* r = std::get_if<FilledRect>(&shape))
            record(out, {"r", number(r->where.x), number(r->where.y), number(r->where.w),
                         number(r->where.h), colourText(r->colour)});
        else if (const auto* l = std::get_if<Line>(&shape))
            record(out, {"l", number(l->from.x), number(l->from.y), number(l->to.x),
                         number(l->to.y), number(l->width), colourText(l->colour)});
        else if (const auto* t = std::get_if<TextAt>(&shape))
            record(out, {"t", number(t->at.x), number(t->at.y), number(t->size),
                         std::to_string(static_cast<int>(t->align)), colourText(t->colour),
                         withoutCuts(t->text)});
    }
    return out;
}

// Gives a sort key of top to bottom, then left to right. A frame at x 40, y 100 gives 204840, and
// one at x 0, y 101 gives 206848, so it comes later although it lies further left.
int Mirror::readingOrder(const Rect& frame) {
    // Canvas coordinates stay below 2048, so the row always outranks the column.
    return static_cast<int>(std::lround(frame.y)) * 2048 + static_cast<int>(std::lround(frame.x));
}

Reading Mirror::readingOf(std::string_view text) {
    // The first code point in one of the ranges below decides. Digits, blanks and punctuation
    // decide nothing, so "12 abc" is judged by its "a", and a text of digits alone falls back to
    // left to right.
    std::optional<Reading> found;
    forEachCodePoint(text, [&](char32_t c) {
        if (found)
            return;
        if (c >= 0xFB50 && c <= 0xFEFF)
            found = Reading::AsLaidOut; // a presentation form: in display order already
        else if ((c >= 0x0620 && c <= 0x064A) || (c >= 0x066E && c <= 0x06D3) ||
                 (c >= 0x0750 && c <= 0x077F))
            found = Reading::RightToLeft;
        else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c < 0x0600))
            found = Reading::LeftToRight;
    });
    if (found == Reading::LeftToRight) {
        // Latin first, but shaped letters further on: still only right as it lies.
        bool shaped = false;
        forEachCodePoint(text,
                         [&](char32_t c) { shaped = shaped || (c >= 0xFB50 && c <= 0xFEFF); });
        if (shaped)
            return Reading::AsLaidOut;
    }
    return found.value_or(Reading::LeftToRight);
}

// Looks up neighbours in m_widgets, so rebuild() has to fill that list before it asks for a
// description.
Description Mirror::description(std::size_t index) const {
    const Widget& w = *m_widgets[index];
    Description d;
    d.label = accessibleName(w);
    d.link = looksLikeLink(w);
    if (w.kind() != WidgetKind::TextField)
        return d;
    const FieldRole role = fieldRole(static_cast<const TextField&>(w));
    d.autocomplete = role.autocomplete;
    d.inputMode = role.inputMode;
    const auto& field = static_cast<const TextField&>(w);
    // Turns a widget pointer into the id the page knows it by, or -1 when it isn't in the tree.
    const auto element = [this](const Widget* target) {
        const auto at = std::find(m_widgets.begin(), m_widgets.end(), target);
        return at == m_widgets.end() ? -1 : static_cast<int>(at - m_widgets.begin());
    };
    // A field in a column is given a next field, and the enter button is looked up just for fields
    // outside one.
    d.column = inColumn(field);
    if (d.column) {
        if (const TextField* next = nextInColumn(field, m_widgets))
            d.next = element(next);
    } else if (const Button* enter = enterButton(field, m_widgets)) {
        d.enter = element(enter);
    }
    return d;
}

// Sends a text if it changed, and for labels and captions also its reading direction.
void Mirror::sendText(int id, const std::string& text, bool initial, TextOf of) {
    Shown& was = m_shown[static_cast<std::size_t>(id)];
    if (!initial && text == was.text)
        return;
    // Remembers the app's own text, not the converted words sent below; otherwise the next
    // comparison would differ every frame and send again.
    was.text = text;
    // What the app shaped goes to the page as the logical text it came from; a field's text is
    // the user's own and never stands for another.
    const bool caption = of != TextOf::Own;
    std::optional<std::string> logical =
        caption && m_shaped ? m_shaped->logical(text) : std::nullopt;
    // Logical text found by m_shaped is taken as right to left without looking at its letters; any
    // other text is judged by readingOf().
    const Reading reading = logical ? Reading::RightToLeft : readingOf(text);
    const std::string& words = logical ? *logical : text;
    m_sink.text(id, of == TextOf::Label ? asTyped(words) : words);
    if (caption && (initial || reading != was.reading)) {
        m_sink.reading(id, reading);
        was.reading = reading;
    }
}

// The room depends on the other widgets as well as on the label, so it is worked out on every
// sync. Rounding keeps tiny shifts from being sent: a bottom at 320.4 and a top at 300 give 20, as
// does a bottom at 320.2.
void Mirror::sendRoom(int id, const Label& label, bool initial) {
    Shown& was = m_shown[static_cast<std::size_t>(id)];
    const float room = std::round(roomBottom(label, m_widgets) - label.frame.y);
    if (initial || room != was.room) {
        m_sink.room(id, room);
        was.room = room;
    }
}

// Compares against the names, kinds and parents saved by rebuild(), not just the pointers, because
// a new widget can be created at the address of a destroyed one. The old pointers are compared but
// never followed here.
bool Mirror::sameTree(const Screen& screen, const std::vector<Widget*>& widgets) const {
    if (screen.number() != m_screenNumber || widgets.size() != m_widgets.size())
        return false;
    for (std::size_t i = 0; i < widgets.size(); ++i) {
        if (widgets[i] != m_widgets[i] || widgets[i]->name() != m_names[i] ||
            widgets[i]->kind() != m_kinds[i] || widgets[i]->parent() != m_parents[i])
            return false;
    }
    return true;
}

void Mirror::rebuild(const Screen& screen, const std::vector<Widget*>& widgets) {
    // From here on, widget() rejects ids the page sends with the previous generation.
    ++m_generation;
    m_screenNumber = screen.number();
    // Set before the loop, since parentIndex(), description() and sendRoom() all search the full
    // list, including widgets not yet created on the page.
    m_widgets = widgets;
    m_names.clear();
    m_kinds.clear();
    m_parents.clear();
    m_shown.assign(widgets.size(), Shown{});
    // With the slots forgotten, the next pictures() call sends each picture as changed.
    m_pictures.clear();
    m_sink.reset(m_generation, std::string(screen.name()));
    for (std::size_t i = 0; i < widgets.size(); ++i) {
        const Widget& w = *widgets[i];
        const int parent = parentIndex(w, m_widgets);
        m_names.push_back(w.name());
        m_kinds.push_back(w.kind());
        m_parents.push_back(w.parent());
        const auto* field = dynamic_cast<const TextField*>(&w);
        const auto* panel = dynamic_cast<const Panel*>(&w);
        // Creation comes before the widget's other messages, and a parent's index is lower than
        // its child's, so the sink already knows both ids when they are used.
        m_sink.create(static_cast<int>(i), w.kind(), parent, w.name(), field && field->masked,
                      panel && panel->opaque, panel && panel->overlay);
        if (w.kind() != WidgetKind::Label && w.kind() != WidgetKind::Panel)
            m_sink.describe(static_cast<int>(i), description(i));
        if (panel && panel->flows)
            m_sink.flows(static_cast<int>(i), flowGap(*panel));
        sync(static_cast<int>(i), w, true);
    }
}

// With initial set, the widget's state is sent whatever m_shown holds, because its default values
// say nothing about what the page has.
void Mirror::sync(int id, const Widget& widget, bool initial) {
    Shown& was = m_shown[static_cast<std::size_t>(id)];
    const Rect where = relative(widget);
    if (initial || !(where == was.frame)) {
        m_sink.frame(id, where, readingOrder(widget.frame));
        was.frame = where;
    }
    if (initial || !sameStyle(widget.style, was.style)) {
        m_sink.style(id, widget.style);
        was.style = widget.style;
    }
    if (initial || widget.shown() != was.shown) {
        m_sink.shown(id, widget.shown());
        was.shown = widget.shown();
    }
    auto sendEnabled = [&](bool enabled) {
        if (initial || enabled != was.enabled) {
            m_sink.enabled(id, enabled);
            was.enabled = enabled;
        }
    };
    switch (widget.kind()) {
    case WidgetKind::Label:
        sendText(id, static_cast<const Label&>(widget).text, initial, TextOf::Label);
        sendRoom(id, static_cast<const Label&>(widget), initial);
        break;
    case WidgetKind::Button: {
        const auto& button = static_cast<const Button&>(widget);
        sendText(id, button.caption, initial, TextOf::Caption);
        sendEnabled(button.interactable);
        break;
    }
    case WidgetKind::TextField: {
        const auto& field = static_cast<const TextField&>(widget);
        sendText(id, field.text, initial, TextOf::Own);
        sendEnabled(field.interactable);
        if (initial || field.placeholder != was.placeholder) {
            m_sink.placeholder(id, field.placeholder);
            was.placeholder = field.placeholder;
        }
        // Focus moves to the field when the app gives it; the page's own focus is the user's.
        if (field.focus && !was.focus)
            m_sink.focus(id);
        // Stored on every sync, so focus is sent once when it goes from false to true and can be
        // sent again after the app has cleared it.
        was.focus = field.focus;
        break;
    }
    case WidgetKind::Dropdown: {
        const auto& dropdown = static_cast<const Dropdown&>(widget);
        const bool optionsChanged = initial || dropdown.options != was.options;
        if (optionsChanged) {
            std::vector<std::string> typed;
            for (const std::string& option : dropdown.options)
                typed.push_back(asTyped(option));
            m_sink.options(id, typed);
            // Keeps the options as the app holds them, not the asTyped() forms, so the comparison
            // above stays like with like.
            was.options = dropdown.options;
        }
        // New options reset a select's choice, so the index goes again after them.
        if (optionsChanged || dropdown.selected != was.selected) {
            m_sink.selected(id, dropdown.selected);
            was.selected = dropdown.selected;
        }
        sendEnabled(dropdown.interactable);
        break;
    }
    case WidgetKind::Panel:
        break;
    case WidgetKind::Chart: {
        // The page gives a chart a canvas of its own and draws its shapes there.
        const auto& chart = static_cast<const Chart&>(widget);
        sendText(id, chart.description, initial, TextOf::Own);
        // The generation stands for the drawing, which avoids building and comparing the shapes'
        // text each frame.
        if (initial || chart.generation() != was.drawing) {
            m_sink.shapes(id, chart.frame.w, chart.frame.h, shapesText(chart.shapes()));
            was.drawing = chart.generation();
        }
        break;
    }
    }
}

void Mirror::update(const Screen& screen) {
    const std::vector<Widget*> widgets = screen.widgets();
    if (!sameTree(screen, widgets)) {
        // A rebuild has already synced every widget, hence the return.
        rebuild(screen, widgets);
        return;
    }
    for (std::size_t i = 0; i < widgets.size(); ++i)
        sync(static_cast<int>(i), *widgets[i], false);
}

Widget* Mirror::widget(std::uint32_t generation, int id) const {
    // The generation is checked along with the range because an old id may well be in range and
    // point to a different widget.
    if (generation != m_generation || id < 0 || static_cast<std::size_t>(id) >= m_widgets.size())
        return nullptr;
    return m_widgets[static_cast<std::size_t>(id)];
}

// Records what the user typed as already shown. Once the app's field holds the same text,
// sendText() finds no difference and doesn't write it back into the input; if the app alters the
// text, the difference is sent.
void Mirror::typed(std::uint32_t generation, int id, const std::string& text) {
    if (widget(generation, id))
        m_shown[static_cast<std::size_t>(id)].text = text;
}

// Pictures are matched by their place in the drawing order, not by identity, so one inserted at
// the front makes the slots after it count as changed.
void Mirror::pictures(const std::vector<std::pair<const Picture*, Rect>>& drawn) {
    for (std::size_t slot = 0; slot < drawn.size(); ++slot) {
        const auto& [picture, where] = drawn[slot];
        const bool fresh = slot >= m_pictures.size();
        if (fresh)
            m_pictures.emplace_back();
        ShownPicture& was = m_pictures[slot];
        // Tells new content from a mere move: a picture that only moved is sent with changed false
        // and its new rectangle.
        const bool changed =
            fresh || was.picture != picture || was.generation != picture->generation;
        if (changed || !(was.where == where))
            m_sink.picture(static_cast<int>(slot), *picture, changed, where);
        was = {picture, picture->generation, where};
    }
    // When three pictures shrink to two, slot 2 is forgotten here and the sink is told that the
    // pictures end at 2.
    if (drawn.size() < m_pictures.size()) {
        m_pictures.resize(drawn.size());
        m_sink.picturesEnd(static_cast<int>(drawn.size()));
    }
}

} // namespace sabora::web
