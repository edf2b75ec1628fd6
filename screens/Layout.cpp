#include "screens/Layout.h"

#include "app/Controller.h"

#include "screens/shell/ArabicTextFixer.h"
#include "screens/shell/MainMenu_Manager.h"

namespace sabora::layout {

Rect Column::row(float height) {
    Rect r{m_x, m_y, m_width, height};
    m_y += height + m_gap;
    return r;
}

std::pair<Rect, Rect> Column::split(float share, float height) {
    const float left = (m_width - m_gap) * share;
    Rect a{m_x, m_y, left, height};
    Rect b{m_x + left + m_gap, m_y, m_width - left - m_gap, height};
    m_y += height + m_gap;
    return {a, b};
}

Label& label(Screen& screen, Panel* parent, std::string name, std::string text, Rect frame,
             TextStyle style) {
    auto& w = screen.add<Label>(parent, std::move(name), std::move(text));
    w.frame = frame;
    w.style = style;
    return w;
}

TextField& field(Screen& screen, Panel* parent, std::string name, std::string placeholder,
                 Rect frame) {
    auto& w = screen.add<TextField>(parent, std::move(name));
    w.placeholder = std::move(placeholder);
    w.frame = frame;
    return w;
}

TextField& passwordField(Screen& screen, Panel* parent, std::string name, std::string placeholder,
                         Rect frame) {
    auto& w = field(screen, parent, std::move(name), std::move(placeholder), frame);
    w.masked = true;
    return w;
}

Dropdown& dropdown(Screen& screen, Panel* parent, std::string name,
                   std::vector<std::string> options, Rect frame) {
    auto& w = screen.add<Dropdown>(parent, std::move(name), std::move(options));
    w.frame = frame;
    return w;
}

Button& button(Screen& screen, Panel* parent, std::string name, std::string caption, Rect frame,
               std::function<void()> onClick) {
    auto& w = screen.add<Button>(parent, std::move(name), std::move(caption));
    w.frame = frame;
    if (onClick)
        w.on_click.push_back(std::move(onClick));
    return w;
}

Panel& panel(Screen& screen, Panel* parent, std::string name, Rect frame, bool shown) {
    auto& w = screen.add<Panel>(parent, std::move(name));
    w.frame = frame;
    w.set_shown(shown);
    return w;
}

Button& backButton(Screen& screen, MainMenu_Manager& nav) {
    return button(screen, nullptr, "back", "Back", {16, 12, 110, 40}, [&nav] { nav.ToMainMenu(); });
}

Button& logOutButton(Screen& screen, MainMenu_Manager& nav) {
    return button(screen, nullptr, "MainMenu_Manager.LogOut", "Log out", {898, 12, 110, 40},
                  [&nav] { nav.LogOut(); });
}

Label& title(Screen& screen, std::string text) {
    return label(screen, nullptr, "title", std::move(text), {142, 12, 740, 40},
                 TextStyle::centred(1.4f, true));
}

Panel& loadingOverlay(Screen& screen, std::string name) {
    auto& overlay = panel(screen, nullptr, name, {0, 0, kCanvasWidth, kCanvasHeight}, false);
    overlay.overlay = true;
    label(screen, &overlay, name + ".Caption", "Loading...", {312, 280, 400, 40},
          TextStyle::centred(1.4f));
    return overlay;
}

Panel& messagePanel(Screen& screen, std::string name, std::string text, Label** caption) {
    auto& box = panel(screen, nullptr, name, {262, 230, 500, 140}, false);
    box.opaque = true;
    auto& words = label(screen, &box, name + ".Text", std::move(text), {282, 280, 460, 40},
                        TextStyle::centred(1.2f));
    if (caption)
        *caption = &words;
    return box;
}

Panel& refusedAddressNotice(Screen& screen) {
    return messagePanel(screen, Controller::kRefusedAddressPanel, Controller::kCannotOpen);
}

Button& fixButton(Screen& screen, std::string name, ArabicTextFixer& fixer,
                  std::vector<Label*> labels) {
    auto& fix = button(screen, nullptr, std::move(name), "Fix", {944, 556, 64, 32}, {});
    // Hidden: the controller clicks it on opening; a second tap would shape the shaped text.
    fix.set_shown(false);
    for (Label* target : labels)
        fix.on_click.push_back([&fixer, target] { fixer.FixText(*target); });
    return fix;
}

MainMenu_Manager& navigation(Screen& screen, App& app) {
    auto& nav = screen.make<MainMenu_Manager>(app);
    backButton(screen, nav);
    return nav;
}

} // namespace sabora::layout

namespace sabora::layout {
MainMenu_Manager& placeholderScreen(Screen& screen, App& app, std::string text) {
    auto& nav = navigation(screen, app);
    title(screen, std::move(text));
    return nav;
}
} // namespace sabora::layout
