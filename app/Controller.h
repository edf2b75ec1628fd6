#pragma once
// Base of every screen controller. A controller borrows the app and its screen; its widget
// fields are filled in by the screen layout, which also binds its handlers.
#include <string>

#include "app/ShowFor.h"
#include "app/Task.h"

namespace sabora {

class App;
class Backend;
class Panel;
class DrawPass;
class Screen;
class Settings;
struct Platform;
struct UserContext;

class Controller {
public:
    Controller(App& app, Screen& screen) : m_app(app), m_screen(screen) {}
    virtual ~Controller() = default;
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    // Opening actions, once, when the screen has been built.
    virtual void start() {}
    // The per-frame check.
    virtual void update() {}
    // The immediate-mode drawing pass.
    virtual void draw(DrawPass&) {}
    // Asked before the screen's Back rule runs: true keeps the screen open (the controller
    // shows why, and leaves later by its own choice).
    virtual bool holdsBack() { return false; }
    // Opens a screen at the end of the frame (a hub's button that only opens its screen calls
    // this from the layout, so the hub's controller needs no handler of its own for it).
    void open(int screen);

protected:
    App& app() { return m_app; }
    Screen& screen() { return m_screen; }
    UserContext& user();
    Backend& backend();
    Platform& platform();
    const Settings& settings();

    // Hands a started task to the screen, which owns it from now on.
    void run(Task task);
    NextFrame next_frame();
    WaitSeconds wait_seconds(double seconds);
    // Shows the panel for that long, then hides it.
    ShowFor show_for(Panel* panel, double seconds);
    // Opens an external address; one the host refuses shows the screen's refusal notice (a
    // panel named kRefusedAddressPanel, where the layout gives one) for kRefusedAddressSeconds.
    // The notice says kCannotOpen, or kNothingPublished for a blank address: a list's gap
    // (an answer key not published yet) is no address that failed.
    bool openAddress(const std::string& address);
    int shown_screen() const;

public:
    static constexpr const char* kRefusedAddressPanel = "RefusedAddressPanel";
    static constexpr double kRefusedAddressSeconds = 2.0;
    static constexpr const char* kCannotOpen = "This address cannot be opened here.";
    static constexpr const char* kNothingPublished = "Nothing has been published here yet.";

private:
    Task showRefusal(Panel* notice);

    App& m_app;
    Screen& m_screen;
};

} // namespace sabora
