#include "app/Screen.h"

#include "app/Controller.h"
#include "app/Screens.h"

namespace sabora {

Screen::Screen(int number, TaskScope::FailureReport report)
    : m_number(number), m_tasks(std::move(report)) {}

Screen::~Screen() {
    // Tasks go before the controllers and widgets they refer to.
    m_tasks = TaskScope();
    m_controllers.clear();
}

std::string_view Screen::name() const {
    return screenName(m_number);
}

void Screen::adopt(Panel* parent, std::unique_ptr<Widget> widget) {
    if (m_byName.contains(widget->name()))
        throw std::logic_error("two widgets named " + widget->name() + " on one screen");
    widget->set_parent(parent);
    if (parent)
        parent->children.push_back(widget.get());
    else
        m_roots.push_back(widget.get());
    m_byName.emplace(widget->name(), widget.get());
    m_widgets.push_back(std::move(widget));
}

Widget* Screen::find(std::string_view name) const {
    auto it = m_byName.find(name);
    return it == m_byName.end() ? nullptr : it->second;
}

std::vector<Widget*> Screen::widgets() const {
    std::vector<Widget*> all;
    all.reserve(m_widgets.size());
    for (const auto& w : m_widgets)
        all.push_back(w.get());
    return all;
}

void Screen::start() {
    for (std::size_t i = 0; i < m_controllers.size(); ++i)
        m_controllers[i]->start();
}

bool Screen::holdsBack() {
    for (auto& controller : m_controllers)
        if (controller->holdsBack())
            return true;
    return false;
}

void Screen::update() {
    for (std::size_t i = 0; i < m_controllers.size(); ++i)
        m_controllers[i]->update();
}

void Screen::draw(DrawPass& pass) {
    for (auto& controller : m_controllers)
        controller->draw(pass);
    // Charts go after the controllers' pictures, in creation order. Hosts draw the pass above
    // the plain widgets and below the panels that cover them, so a chart lies outside such panels.
    for (const auto& widget : m_widgets) {
        if (widget->kind() != WidgetKind::Chart || !widget->visible())
            continue;
        const auto& chart = static_cast<const Chart&>(*widget);
        for (const Shape& shape : chart.shapes())
            drawShape(pass, shape, {chart.frame.x, chart.frame.y});
    }
}

} // namespace sabora
