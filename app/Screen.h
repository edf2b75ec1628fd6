#pragma once
// One copy of a screen: its widgets, its controllers and their tasks. Leaving the screen
// destroys all of it, tasks first (they refer to controllers and widgets).
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/Task.h"
#include "app/Widgets.h"

namespace sabora {

class App;
class Controller;
class DrawPass;

class Screen {
public:
    Screen(int number, TaskScope::FailureReport report);
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    int number() const { return m_number; }
    std::string_view name() const;

    // Creates a widget inside `parent` (at the top when null). Names are unique on a screen.
    template <class W, class... Args> W& add(Panel* parent, std::string name, Args&&... args) {
        auto widget = std::make_unique<W>(std::move(name), std::forward<Args>(args)...);
        W& ref = *widget;
        adopt(parent, std::move(widget));
        return ref;
    }

    // Creates a controller of this screen; controllers start and update in creation order.
    template <class C> C& make(App& app) {
        auto controller = std::make_unique<C>(app, *this);
        C& ref = *controller;
        m_controllers.push_back(std::move(controller));
        return ref;
    }

    Widget* find(std::string_view name) const;
    template <class W> W* find(std::string_view name) const { return dynamic_cast<W*>(find(name)); }
    // Top-level widgets, in drawing order.
    const std::vector<Widget*>& roots() const { return m_roots; }
    // Every widget, in creation order.
    std::vector<Widget*> widgets() const;

    TaskScope& tasks() { return m_tasks; }
    const TaskScope& tasks() const { return m_tasks; }

    void start();
    void update();
    // Whether a controller keeps the screen open on Back (Controller::holdsBack).
    bool holdsBack();
    void draw(DrawPass& pass);

private:
    void adopt(Panel* parent, std::unique_ptr<Widget> widget);

    int m_number;
    std::vector<std::unique_ptr<Widget>> m_widgets;
    std::unordered_map<std::string_view, Widget*> m_byName;
    std::vector<Widget*> m_roots;
    std::vector<std::unique_ptr<Controller>> m_controllers;
    TaskScope m_tasks; // last member: destroyed first
};

} // namespace sabora
