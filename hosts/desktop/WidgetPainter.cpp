#include "hosts/desktop/WidgetPainter.h"

#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>

#include "app/Input.h"
#include "app/platform/Services.h"
#include "hosts/common/Flow.h"
#include "hosts/common/LabelRoom.h"
#include "hosts/common/MessagePlace.h"
#include "hosts/common/TypedText.h"
#include "hosts/common/WidgetRoles.h"
#include "hosts/desktop/DisplayText.h"
#include "hosts/desktop/Theme.h"

namespace sabora::desktop {
namespace {

constexpr float kCanvasWidth = 1024;
constexpr float kCanvasHeight = 600;
constexpr float kLineSpacing = 1.25f;
constexpr float kSmallestText = 8;
// A label that needs more lines than its room holds shrinks no further than this, a size the
// fonts are baked at, so the letters stay crisp.
constexpr float kSmallestWrapped = FontSet::kBakedPixels.front();
// A one-line label up to this much too wide shrinks to fit rather than wrapping.
constexpr float kMildShrink = 0.85f;
constexpr ImU32 kInvisible = IM_COL32(0, 0, 0, 0);

constexpr ImGuiWindowFlags kLayerFlags =
    ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
    ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
    ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav |
    ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoBackground;

ImVec2 topLeft(const Rect& r) {
    return ImVec2(r.x, r.y);
}
ImVec2 bottomRight(const Rect& r) {
    return ImVec2(r.x + r.w, r.y + r.h);
}

std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    for (;;) {
        const auto end = text.find('\n');
        out.push_back(text.substr(0, end));
        if (end == std::string_view::npos)
            return out;
        text.remove_prefix(end + 1);
    }
}

// The next baked font size below `pixels`, no smaller than the smallest wrapped text.
float smallerBakedSize(float pixels) {
    float below = kSmallestWrapped;
    for (float baked : FontSet::kBakedPixels)
        if (baked < pixels)
            below = baked;
    return below;
}

// A layer is a window of its own, so that the topmost layer under the pointer takes the input.
void beginLayer(const std::string& id, const Rect& area) {
    ImGui::SetNextWindowPos(topLeft(area));
    ImGui::SetNextWindowSize(ImVec2(std::max(area.w, 1.0f), std::max(area.h, 1.0f)));
    ImGui::Begin(id.c_str(), nullptr, kLayerFlags);
    // Tree order decides what lies above, not the order in which layers first appeared; an
    // open dropdown list stays on top.
    if (!ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId))
        ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
}

} // namespace

struct WidgetPainter::Pass {
    std::vector<InputAction> actions;
    std::vector<Panel*> layers;   // panels that cover what lies below, in tree order
    bool onOverlay = false;       // text drawn over the dimmed screen
    std::vector<Widget*> widgets; // the whole tree: what lies below a label stops its text
    bool inFeed = false;          // a card of a feed: its text takes the room it needs
    float drop = 0;               // how far below its layout place a feed shows the card
    // The lines of a feed's wrapped labels, broken once a frame: the stack measures them and
    // the card draws them.
    std::map<const Label*, std::vector<std::string>> feedRows;
};

namespace {

// Where the widget is shown: its layout place, moved as its message box or its feed moves it.
Rect shownAt(const Widget& widget, float drop) {
    Rect where = placed(widget);
    where.y += drop;
    return where;
}

float bodyPixels(const TextStyle& style) {
    return std::max(kSmallestText, kBodyTextPixels * style.size);
}

float blockHeight(std::size_t lines, float pixels) {
    const float step = lines > 1 ? pixels * kLineSpacing : pixels;
    return step * static_cast<float>(lines - 1) + pixels;
}

} // namespace

std::vector<InputAction>
WidgetPainter::paint(const Screen& screen, const std::function<void(ImDrawList*)>& drawPictures) {
    Pass pass;
    pass.widgets = screen.widgets();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(kCanvasWidth, kCanvasHeight));
    ImGui::Begin("##screen", nullptr, kLayerFlags & ~ImGuiWindowFlags_NoBackground);
    for (Widget* root : screen.roots())
        paintWidget(*root, pass);
    if (drawPictures)
        drawPictures(ImGui::GetWindowDrawList());
    ImGui::End();
    // Layers found inside a layer join the end of the queue.
    for (std::size_t i = 0; i < pass.layers.size(); ++i)
        paintLayer(*pass.layers[i], pass);
    return std::move(pass.actions);
}

void WidgetPainter::paintWidget(Widget& widget, Pass& pass) {
    if (!widget.shown())
        return;
    ImGui::PushID(widget.name().c_str());
    switch (widget.kind()) {
    case WidgetKind::Label:
        paintLabel(static_cast<const Label&>(widget), pass);
        break;
    case WidgetKind::Button:
        paintButton(static_cast<Button&>(widget), pass);
        break;
    case WidgetKind::TextField:
        paintField(static_cast<TextField&>(widget), pass);
        break;
    case WidgetKind::Dropdown:
        paintDropdown(static_cast<Dropdown&>(widget), pass);
        break;
    case WidgetKind::Chart:
        break; // its shapes come with the app's drawing pass
    case WidgetKind::Panel: {
        auto& panel = static_cast<Panel&>(widget);
        if (panel.opaque || panel.overlay)
            pass.layers.push_back(&panel);
        else if (panel.flows)
            paintFeed(panel, pass);
        else
            for (Widget* child : panel.children)
                paintWidget(*child, pass);
        break;
    }
    }
    ImGui::PopID();
}

void WidgetPainter::paintLayer(Panel& panel, Pass& pass) {
    if (panel.overlay) {
        // The loading overlay dims the whole screen and takes every tap meant for what is below.
        beginLayer("##overlay." + panel.name(), {0, 0, kCanvasWidth, kCanvasHeight});
        ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(kCanvasWidth, kCanvasHeight),
                                                  m_colours.overlayDim);
    } else {
        // The layer reaches a little past the panel, for its shadow.
        const Rect f = shownAt(panel, pass.drop);
        const float m = theme::kShadowSpread;
        beginLayer("##panel." + panel.name(), {f.x - m, f.y - m, f.w + 2 * m, f.h + 2 * m});
        ImDrawList* list = ImGui::GetWindowDrawList();
        for (float spread = m; spread > 0; spread -= 2)
            list->AddRectFilled(ImVec2(f.x - spread, f.y - spread + 2),
                                ImVec2(f.x + f.w + spread, f.y + f.h + spread + 2),
                                m_colours.shadow, theme::kPanelRounding + spread);
        list->AddRectFilled(topLeft(f), bottomRight(f), m_colours.panel, theme::kPanelRounding);
        list->AddRect(topLeft(f), bottomRight(f), m_colours.panelBorder, theme::kPanelRounding, 0,
                      1.5f);
    }
    const bool wasOnOverlay = pass.onOverlay;
    pass.onOverlay = panel.overlay;
    ImGui::PushID(panel.name().c_str());
    for (Widget* child : panel.children)
        paintWidget(*child, pass);
    ImGui::PopID();
    pass.onOverlay = wasOnOverlay;
    ImGui::End();
}

// The feed is a child window that scrolls with the wheel; its cards are drawn where the stack
// puts them, less how far it has scrolled.
void WidgetPainter::paintFeed(Panel& feed, Pass& pass) {
    const Rect f = shownAt(feed, pass.drop);
    const auto cards =
        stackCards(feed, [this, &pass](const Label& label) { return feedTextHeight(label, pass); });
    const float content = cards.empty() ? 0 : cards.back().top + cards.back().height - feed.frame.y;
    ImGui::SetCursorScreenPos(topLeft(f));
    ImGui::SetNextWindowContentSize(ImVec2(0, content));
    ImGui::BeginChild("##feed", ImVec2(std::max(f.w, 1.0f), std::max(f.h, 1.0f)), false,
                      ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoNav);
    // A feed opened anew starts at its top, not where ImGui last left a window of its name.
    const bool fresh = ImGui::GetCurrentWindow()->Appearing;
    if (fresh)
        ImGui::SetScrollY(0);
    const float scroll = fresh ? 0 : ImGui::GetScrollY();
    const bool wasInFeed = pass.inFeed;
    const float wasDrop = pass.drop;
    pass.inFeed = true;
    for (const StackedCard& card : cards) {
        pass.drop = wasDrop + card.top - card.card->frame.y - scroll;
        paintWidget(*card.card, pass);
    }
    pass.inFeed = wasInFeed;
    pass.drop = wasDrop;
    ImGui::EndChild();
}

void WidgetPainter::drawText(ImDrawList* list, const std::string& text, const Rect& box,
                             const TextStyle& style, ImU32 colour, float inset,
                             float pixels) const {
    if (text.empty())
        return;
    if (pixels <= 0)
        pixels = std::max(kSmallestText, kBodyTextPixels * style.size);
    ImFont* font = m_fonts.pick(pixels, style.bold);
    const auto rows = lines(text);
    std::vector<float> widths;
    float widest = 0;
    for (auto row : rows) {
        widths.push_back(
            font->CalcTextSizeA(pixels, FLT_MAX, 0, row.data(), row.data() + row.size()).x);
        widest = std::max(widest, widths.back());
    }
    // Text wider than its place shrinks to fit rather than running into its neighbours.
    const float room = box.w - 2 * inset;
    if (widest > room && room > 0) {
        const float factor = std::max(kSmallestText / pixels, room / widest);
        pixels *= factor;
        for (auto& w : widths)
            w *= factor;
    }
    const float step = rows.size() > 1 ? pixels * kLineSpacing : pixels;
    const float block = step * static_cast<float>(rows.size() - 1) + pixels;
    float y = box.y + std::max(0.0f, (box.h - block) / 2);
    // Start means the side a reader starts from: the right for Arabic.
    const bool rtl = readsRightToLeft(text);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        float x = box.x + inset;
        const float free = box.w - 2 * inset - widths[i];
        switch (style.align) {
        case TextStyle::Align::Start:
            x += rtl ? free : 0;
            break;
        case TextStyle::Align::Centre:
            x += free / 2;
            break;
        case TextStyle::Align::End:
            x += rtl ? 0 : free;
            break;
        }
        list->AddText(font, pixels, ImVec2(std::round(x), std::round(y)), colour, rows[i].data(),
                      rows[i].data() + rows[i].size());
        y += step;
    }
}

std::string WidgetPainter::logicalText(const Label& label) const {
    if (auto remembered = m_shaper.logical(label.text))
        return asTyped(*remembered);
    return inPresentationForms(label.text) ? std::string() : asTyped(label.text);
}

bool WidgetPainter::fitsOneLine(const Label& label, const std::string& logical) const {
    if (logical.find('\n') != std::string::npos)
        return false;
    const float pixels = bodyPixels(label.style);
    const std::string shown = displayForm(logical, m_lines);
    ImFont* font = m_fonts.pick(pixels, label.style.bold);
    const float width = font->CalcTextSizeA(pixels, FLT_MAX, 0, shown.c_str()).x;
    return width * kMildShrink <= label.frame.w;
}

std::vector<std::string> WidgetPainter::feedLines(const Label& label, const std::string& logical,
                                                  float pixels) const {
    ImFont* font = m_fonts.pick(pixels, label.style.bold);
    return wrapLines(
        logical, label.frame.w,
        [this, font, pixels](std::string_view line) {
            const std::string shown = displayForm(std::string(line), m_lines);
            return font->CalcTextSizeA(pixels, FLT_MAX, 0, shown.c_str()).x;
        },
        SIZE_MAX, /*cutLongWords=*/true);
}

float WidgetPainter::feedTextHeight(const Label& label, Pass& pass) const {
    const std::string logical = logicalText(label);
    if (logical.empty() || fitsOneLine(label, logical))
        return label.frame.h;
    const float pixels = bodyPixels(label.style);
    const auto& rows = pass.feedRows[&label] = feedLines(label, logical, pixels);
    return std::ceil(blockHeight(rows.size(), pixels));
}

// A label's text is broken into lines in reading order first, each line then shaped and
// reordered on its own: shaped as a whole, a wrapped text would read its lines bottom up.
void WidgetPainter::drawLabelText(ImDrawList* list, const Label& label, const Pass& pass,
                                  ImU32 colour) const {
    const Rect f = shownAt(label, pass.drop);
    const std::string logical = logicalText(label);
    if (logical.empty()) { // shaped, then something appended: it reads right only as one line
        drawText(list, asTyped(label.text), f, label.style, colour, 0);
        return;
    }
    // A line a little too wide shrinks a little, as a caption does; more than that wraps.
    if (fitsOneLine(label, logical)) {
        drawText(list, displayForm(logical, m_lines), f, label.style, colour, 0);
        return;
    }
    float pixels = bodyPixels(label.style);
    std::vector<std::string> rows;
    float bottom = 0;
    if (pass.inFeed) {
        // A feed's card has grown to hold the whole text at the body size.
        const auto broken = pass.feedRows.find(&label);
        rows = broken != pass.feedRows.end() ? broken->second : feedLines(label, logical, pixels);
        bottom = f.y + std::max(f.h, std::ceil(blockHeight(rows.size(), pixels)));
    } else {
        bottom = roomBottom(label, pass.widgets) + messageDrop(label);
        auto widthAt = [&](float size) {
            ImFont* font = m_fonts.pick(size, label.style.bold);
            return [this, font, size](std::string_view line) {
                const std::string shown = displayForm(std::string(line), m_lines);
                return font->CalcTextSizeA(size, FLT_MAX, 0, shown.c_str()).x;
            };
        };
        for (;;) {
            // One line past what the room holds is enough to know the text needs a smaller size.
            const auto fits = static_cast<std::size_t>(
                std::max(0.0f, (bottom - f.y - pixels) / (pixels * kLineSpacing)) + 1);
            rows = wrapLines(logical, f.w, widthAt(pixels), fits + 1);
            const bool smallest = pixels <= kSmallestWrapped;
            if (smallest && rows.size() > fits)
                rows.resize(fits); // the smallest size, and still too long: what fits is shown
            if (blockHeight(rows.size(), pixels) <= bottom - f.y || smallest)
                break;
            pixels = smallerBakedSize(pixels);
        }
    }
    const float block = blockHeight(rows.size(), pixels);
    std::string shown;
    for (const auto& row : rows)
        shown += (shown.empty() ? "" : "\n") + displayForm(row, m_lines);
    // Centred in its frame while it fits there; from its top down into the room when not.
    const Rect box = block <= f.h ? f : Rect{f.x, f.y, f.w, std::min(block, bottom - f.y)};
    list->PushClipRect(topLeft(f), ImVec2(f.x + f.w, bottom), true);
    drawText(list, shown, box, label.style, colour, 0, pixels);
    list->PopClipRect();
}

void WidgetPainter::paintLabel(const Label& label, const Pass& pass) {
    ImDrawList* list = ImGui::GetWindowDrawList();
    if (!pass.onOverlay) {
        drawLabelText(list, label, pass, m_colours.text);
        return;
    }
    // Over the dimmed screen a caption sits on a card of its own, clear of what shows through.
    if (!label.text.empty())
        list->AddRectFilled(topLeft(shownAt(label, pass.drop)),
                            bottomRight(shownAt(label, pass.drop)), m_colours.overlayCard,
                            theme::kRounding);
    drawLabelText(list, label, pass, m_colours.textOnOverlay);
}

void WidgetPainter::paintButton(Button& button, Pass& pass) {
    const Rect f = shownAt(button, pass.drop);
    ImGui::SetCursorScreenPos(topLeft(f));
    if (!button.interactable)
        ImGui::BeginDisabled();
    const bool tapped =
        ImGui::InvisibleButton("##button", ImVec2(std::max(f.w, 1.0f), std::max(f.h, 1.0f)));
    const bool hovered = ImGui::IsItemHovered();
    const bool held = ImGui::IsItemActive();
    if (!button.interactable)
        ImGui::EndDisabled();

    ImDrawList* list = ImGui::GetWindowDrawList();
    TextStyle caption = button.style;
    caption.align = TextStyle::Align::Centre;
    if (looksLikeLink(button)) {
        // A side errand reads as a link: its words, underlined, on nothing.
        const ImU32 ink = button.interactable ? m_colours.link : m_colours.disabledText;
        const std::string words = displayForm(button.caption, m_shaper);
        drawText(list, words, f, caption, ink, 10);
        ImFont* font = m_fonts.pick(kBodyTextPixels * caption.size, caption.bold);
        const float width =
            std::min(f.w - 20, font->CalcTextSizeA(font->FontSize, FLT_MAX, 0, words.c_str()).x);
        const float y = std::round(f.y + f.h / 2 + font->FontSize / 2) + 1;
        list->AddLine(ImVec2(f.x + (f.w - width) / 2, y), ImVec2(f.x + (f.w + width) / 2, y), ink);
        if (tapped)
            pass.actions.push_back([&button] { input::tap(&button); });
        return;
    }
    const ImU32 fill = !button.interactable ? m_colours.buttonDisabled
                       : held               ? m_colours.buttonPressed
                       : hovered            ? m_colours.buttonHovered
                                            : m_colours.button;
    const ImU32 ink = button.interactable ? m_colours.buttonText : m_colours.disabledText;
    list->AddRectFilled(topLeft(f), bottomRight(f), fill, theme::kRounding);
    drawText(list, displayForm(button.caption, m_shaper), f, caption, ink, 10);

    if (tapped)
        pass.actions.push_back([&button] { input::tap(&button); });
}

namespace {

struct Edit {
    bool editing = false; // ImGui holds the field's text being edited
    bool changed = false;
    bool entered = false; // left by Enter, as a form is sent
    std::string typed;
};

bool enterPressed() {
    return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
           ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false);
}

// The field as ImGui's single-line input. Out of editing its text is left invisible: ImGui lays
// text out left to right, unshaped, so the display form is drawn over it instead.
Edit editBox(const TextField& field, const Rect& f, ImFont* font, const std::string& hint,
             const theme::Palette& palette, bool takeFocus) {
    ImGui::PushFont(font);
    ImGui::SetCursorScreenPos(topLeft(f));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                        ImVec2(theme::kFieldInset, std::max(0.0f, (f.h - font->FontSize) / 2)));
    ImGui::SetNextItemWidth(std::max(f.w, 1.0f));
    Edit edit;
    edit.editing = ImGui::GetActiveID() == ImGui::GetID("##field");
    int colours = 0;
    if (!edit.editing) {
        ImGui::PushStyleColor(ImGuiCol_Text, kInvisible);
        ImGui::PushStyleColor(ImGuiCol_TextDisabled, kInvisible);
        colours += 2;
    }
    if (!field.interactable) {
        ImGui::PushStyleColor(ImGuiCol_FrameBg, palette.fieldDisabled);
        ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, palette.fieldDisabled);
        colours += 2;
        ImGui::BeginDisabled();
    }
    ImGuiInputTextFlags flags = ImGuiInputTextFlags_None;
    if (field.masked)
        flags |= ImGuiInputTextFlags_Password;
    if (!field.interactable)
        flags |= ImGuiInputTextFlags_ReadOnly;
    edit.typed = field.text;
    if (takeFocus)
        ImGui::SetKeyboardFocusHere();
    edit.changed = ImGui::InputTextWithHint("##field", hint.c_str(), &edit.typed, flags);
    edit.entered = ImGui::IsItemDeactivated() && enterPressed();
    if (!field.interactable)
        ImGui::EndDisabled();
    ImGui::PopStyleColor(colours);
    ImGui::PopStyleVar();
    ImGui::PopFont();
    return edit;
}

} // namespace

void WidgetPainter::paintField(TextField& field, Pass& pass) {
    const float pixels = kBodyTextPixels * field.style.size;
    ImFont* font = field.masked ? m_fonts.mask() : m_fonts.pick(pixels, field.style.bold);
    const std::string hint = displayForm(field.placeholder, m_shaper);
    const Rect f = shownAt(field, pass.drop);
    const bool takeFocus = m_focusNext == &field;
    if (takeFocus)
        m_focusNext = nullptr;
    Edit edit = editBox(field, f, font, hint, m_colours, takeFocus);
    if (!edit.editing) {
        const bool empty = field.text.empty();
        const std::string shown = empty          ? hint
                                  : field.masked ? bullets(field.text)
                                                 : displayForm(field.text, m_shaper);
        const ImU32 ink = empty                ? m_colours.placeholder
                          : field.interactable ? m_colours.text
                                               : m_colours.disabledText;
        ImGui::PushClipRect(topLeft(f), bottomRight(f), true);
        drawText(ImGui::GetWindowDrawList(), shown, f, field.style, ink, theme::kFieldInset);
        ImGui::PopClipRect();
    }
    if (edit.changed)
        pass.actions.push_back(
            [&field, typed = std::move(edit.typed)] { input::type(&field, typed); });
    // Enter in a column moves down to the field below; elsewhere it taps the screen's main
    // button after the field, through the door like a tap.
    if (edit.entered && inColumn(field)) {
        const TextField* next = nextInColumn(field, pass.widgets);
        m_focusNext = next && next->visible() && next->interactable ? next : nullptr;
    } else if (edit.entered)
        if (const Button* enter = enterButton(field, pass.widgets))
            pass.actions.push_back([button = const_cast<Button*>(enter)] { input::tap(button); });
}

void WidgetPainter::paintDropdown(Dropdown& dropdown, Pass& pass) {
    const Rect f = shownAt(dropdown, pass.drop);
    ImFont* font = m_fonts.pick(kBodyTextPixels * dropdown.style.size, dropdown.style.bold);
    ImGui::PushFont(font);
    ImGui::SetCursorScreenPos(topLeft(f));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                        ImVec2(theme::kFieldInset, std::max(0.0f, (f.h - font->FontSize) / 2)));
    ImGui::SetNextItemWidth(std::max(f.w, 1.0f));
    // The arrow sits on a light tint, so the dark arrow reads on it.
    ImGui::PushStyleColor(ImGuiCol_Button, m_colours.arrow);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, m_colours.arrowHovered);
    int colours = 2;
    if (!dropdown.interactable) {
        ImGui::PushStyleColor(ImGuiCol_FrameBg, m_colours.fieldDisabled);
        ImGui::PushStyleColor(ImGuiCol_Text, m_colours.disabledText);
        ImGui::PushStyleColor(ImGuiCol_Button, m_colours.fieldDisabled);
        colours += 3;
        ImGui::BeginDisabled();
    }
    const std::string preview = displayForm(asTyped(dropdown.selected_text()), m_shaper);
    if (ImGui::BeginCombo("##dropdown", preview.c_str())) {
        for (int i = 0; i < static_cast<int>(dropdown.options.size()); ++i) {
            ImGui::PushID(i);
            const bool chosen = i == dropdown.selected;
            const std::string option = displayForm(asTyped(dropdown.options[i]), m_shaper);
            if (ImGui::Selectable(option.c_str(), chosen))
                pass.actions.push_back([&dropdown, i] { input::select(&dropdown, i); });
            if (chosen)
                ImGui::SetItemDefaultFocus();
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    if (!dropdown.interactable)
        ImGui::EndDisabled();
    ImGui::PopStyleColor(colours);
    ImGui::PopStyleVar();
    ImGui::PopFont();
}

} // namespace sabora::desktop
