#pragma once
// The scripted driver: one command a line, one answer line a command ("ok", the command's
// JSON, or "! reason"). Its commands, widget names and JSON are a contract that scripts
// outside the repo rely on: extend them, never rename or drop.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/platform/Pictures.h"
#include "app/platform/Services.h"

namespace sabora {

class App;

// One picture the last drawing pass drew.
struct DrawnPicture {
    Rect where;
    int pictureWidth = 0;
    int pictureHeight = 0;
};

// One command: the answer line to the rest of its line (after the one space past the verb).
using DriverCommand = std::function<std::string(std::string_view rest)>;

// What the driver needs of the host it runs in.
class DriverHost {
public:
    virtual ~DriverHost() = default;
    // Runs one frame of the given duration and its drawing pass. A host with requests in flight
    // gives the network a few real milliseconds first.
    virtual void runFrame(double seconds) = 0;
    virtual std::vector<std::string> takeLogLines() = 0;
    virtual std::vector<std::string> takeOpened() = 0;
    virtual std::vector<DrawnPicture> lastDrawn() const = 0;
    // The chart and grid shapes the last drawing pass drew, in canvas pixels, in order.
    virtual std::vector<Shape> lastShapes() const { return {}; }
    virtual void raisePushToken(const std::string& token) = 0;
    virtual void raisePushMessage(const std::string& sender) = 0;
    virtual void setDate(const Date& date) = 0;
    // Commands only some hosts know ("shot FILE.png" in the window), by verb. The driver's own
    // verbs come first: a host cannot take one of them over.
    virtual std::map<std::string, DriverCommand, std::less<>> commands() { return {}; }
};

class Driver {
public:
    static constexpr double kFrameSeconds = 1.0 / 60;
    static constexpr double kSettleLimitSeconds = 60;

    Driver(App& app, DriverHost& host)
        : m_app(app), m_host(host), m_hostCommands(host.commands()) {}

    // The answer to one line; nothing for blank lines and comments.
    std::optional<std::string> execute(std::string_view line);
    bool quitRequested() const { return m_quit; }

    // The current screen as the `show` command prints it.
    std::string show();

private:
    // The driver's own commands, by verb; each takes the rest of its line.
    struct Verb {
        std::string_view name;
        std::string (Driver::*run)(std::string_view rest);
    };
    static const Verb kVerbs[];

    std::string type(std::string_view rest);
    std::string click(std::string_view rest);
    std::string select(std::string_view rest);
    std::string frames(std::string_view rest);
    std::string wait(std::string_view rest);
    std::string settle(std::string_view rest);
    std::string showCommand(std::string_view rest);
    std::string log(std::string_view rest);
    std::string push(std::string_view rest);
    std::string date(std::string_view rest);
    std::string quit(std::string_view rest);
    void runFrames(long count);

    App& m_app;
    DriverHost& m_host;
    std::map<std::string, DriverCommand, std::less<>> m_hostCommands;
    bool m_quit{false};
};

} // namespace sabora
