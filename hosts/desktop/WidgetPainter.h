#pragma once
// Draws a screen's widget tree with Dear ImGui, every frame afresh: it keeps nothing about the
// widgets between frames. What the user does comes back as input actions (a tap, typed text, a
// picked option), run by the host after the pass, before the app's frame; each hands its input
// to the core's input door (app/Input.h), as the driver's commands do.
#include <functional>
#include <string>
#include <vector>

#include <imgui.h>

#include "app/Screen.h"
#include "app/Widgets.h"
#include "hosts/common/RememberingShaper.h"
#include "hosts/desktop/Fonts.h"
#include "hosts/desktop/Theme.h"

namespace sabora::desktop {

using InputAction = std::function<void()>;

class WidgetPainter {
public:
    // `shaper` is the app's: it gives back the logical text of a label the app shaped, so that
    // the label wraps before its lines are reordered.
    WidgetPainter(const FontSet& fonts, const RememberingShaper& shaper,
                  const theme::Palette& colours)
        : m_fonts(fonts), m_shaper(shaper), m_colours(colours) {}

    // Between ImGui::NewFrame and ImGui::Render. `drawPictures` draws the app's drawing pass
    // into the screen's own layer: above its plain widgets, below panels that cover them.
    std::vector<InputAction> paint(const Screen& screen,
                                   const std::function<void(ImDrawList*)>& drawPictures);

private:
    struct Pass;
    void paintWidget(Widget& widget, Pass& pass);
    void paintLayer(Panel& panel, Pass& pass);
    void paintFeed(Panel& feed, Pass& pass);
    void paintLabel(const Label& label, const Pass& pass);
    void drawLabelText(ImDrawList* list, const Label& label, const Pass& pass, ImU32 colour) const;
    // The text a label shows, in logical order and as typed; empty for text the app shaped
    // and then added to, which reads right only as the one line it lies in.
    std::string logicalText(const Label& label) const;
    // A line that fits its frame, or is a little too wide and shrinks a little, as a caption.
    bool fitsOneLine(const Label& label, const std::string& logical) const;
    // The lines of a label in a feed: at the body size, long words cut, as many as it takes.
    std::vector<std::string> feedLines(const Label& label, const std::string& logical,
                                       float pixels) const;
    // How tall a feed's label is; a wrapped one leaves its lines in the pass for its drawing.
    float feedTextHeight(const Label& label, Pass& pass) const;
    void paintButton(Button& button, Pass& pass);
    void paintField(TextField& field, Pass& pass);
    void paintDropdown(Dropdown& dropdown, Pass& pass);
    // At the style's size, or at `pixels` when given.
    void drawText(ImDrawList* list, const std::string& text, const Rect& box,
                  const TextStyle& style, ImU32 colour, float inset, float pixels = 0) const;

    const FontSet& m_fonts;
    const RememberingShaper& m_shaper;
    const theme::Palette& m_colours;
    FribidiShaper m_lines; // shapes what the window shows, without filling the app's memory
    const TextField* m_focusNext = nullptr; // takes the keyboard in the next frame (a column)
};

} // namespace sabora::desktop
