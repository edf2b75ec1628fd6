#pragma once
// Building blocks of the screen layouts. Screens are laid out on a 1024 x 600 canvas: a header
// with the Back button and the title, and a centred column of rows below it.
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/Screen.h"
#include "app/Screens.h"
#include "app/Widgets.h"

namespace sabora {
class MainMenu_Manager;
class ArabicTextFixer;
} // namespace sabora

namespace sabora::layout {

inline constexpr float kRowHeight = 40;

// Hands out the rows of a column from top to bottom.
class Column {
public:
    explicit Column(float x = 312, float y = 76, float width = 400, float gap = 10)
        : m_x(x), m_y(y), m_width(width), m_gap(gap) {}
    Rect row(float height = kRowHeight);
    // Two widgets side by side in one row: the left takes `share` of the width.
    std::pair<Rect, Rect> split(float share = 0.5f, float height = kRowHeight);
    void skip(float height) { m_y += height; }
    float y() const { return m_y; }

private:
    float m_x, m_y, m_width, m_gap;
};

Label& label(Screen& screen, Panel* parent, std::string name, std::string text, Rect frame,
             TextStyle style = {});
TextField& field(Screen& screen, Panel* parent, std::string name, std::string placeholder,
                 Rect frame);
TextField& passwordField(Screen& screen, Panel* parent, std::string name, std::string placeholder,
                         Rect frame);
Dropdown& dropdown(Screen& screen, Panel* parent, std::string name,
                   std::vector<std::string> options, Rect frame);
Button& button(Screen& screen, Panel* parent, std::string name, std::string caption, Rect frame,
               std::function<void()> onClick);
Panel& panel(Screen& screen, Panel* parent, std::string name, Rect frame, bool shown);

// The Back button, named "back", bound to the navigation controller's Back rule.
Button& backButton(Screen& screen, MainMenu_Manager& nav);
Label& title(Screen& screen, std::string text);
// A hub's "Log out" button, across from Back, bound to signing out.
Button& logOutButton(Screen& screen, MainMenu_Manager& nav);
// A full-screen overlay with a "Loading..." caption, hidden until an exchange shows it.
Panel& loadingOverlay(Screen& screen, std::string name);
// A centred message box over the screen, hidden; its caption label is named name + ".Text".
Panel& messagePanel(Screen& screen, std::string name, std::string text, Label** caption = nullptr);
// The notice a screen that opens external addresses shows when the host refuses one
// (Controller::openAddress).
Panel& refusedAddressNotice(Screen& screen);
// A Fix button bound to shaping each label, in order. It stays hidden: its controller clicks
// it when the screen opens, and a second tap would shape the already shaped text again.
Button& fixButton(Screen& screen, std::string name, ArabicTextFixer& fixer,
                  std::vector<Label*> labels);

// The navigation controller every screen with a Back button carries, with that button.
MainMenu_Manager& navigation(Screen& screen, App& app);

// One of a hub's own buttons: the controller's handler it is named after and runs.
template <typename Controller> struct HubButton {
    const char* handler;
    const char* caption;
    void (Controller::*open)();
};

// A hub's grid of buttons, three to a row, each the size of `first` and the next columnStep
// along or rowStep down: the hub's own, then one for each screen of the table whose Back leads to
// the hub, named after the screen (hubButtonName) and opening it. Each is named prefix + its name.
template <typename Controller, std::size_t N>
void hubGrid(Screen& screen, Panel* parent, Controller& controller, std::string_view prefix,
             const std::array<HubButton<Controller>, N>& own, int hub, Rect first, float columnStep,
             float rowStep) {
    std::size_t i = 0;
    const auto place = [&](std::string_view name, const char* caption,
                           std::function<void()> onClick) {
        const float x = first.x + static_cast<float>(i % 3) * columnStep;
        const float y = first.y + static_cast<float>(i / 3) * rowStep;
        ++i;
        button(screen, parent, std::string(prefix) + std::string(name), caption,
               {x, y, first.w, first.h}, std::move(onClick));
    };
    for (const HubButton<Controller>& b : own)
        place(b.handler, b.caption, [&controller, b] { (controller.*b.open)(); });
    for (const ScreenInfo& s : kScreens)
        if (s.hubButton && s.backTo == hub)
            place(hubButtonName(s), s.hubButton,
                  [&controller, n = s.number] { controller.open(n); });
}

} // namespace sabora::layout

namespace sabora::layout {
// A screen whose controller has not come yet: its title and its Back button.
MainMenu_Manager& placeholderScreen(Screen& screen, App& app, std::string title);
} // namespace sabora::layout
