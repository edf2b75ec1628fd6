#pragma once
// What both hosts answer the driver the same way, over the real platform: the log, the
// addresses opened, push events, the date, and what the app's last drawing pass drew.
#include <vector>

#include "app/App.h"
#include "hosts/shared/Driver.h"
#include "hosts/shared/HostPlatform.h"

namespace sabora {

class PlatformDriverHost : public DriverHost {
public:
    // Real milliseconds the network gets before a frame while a request is in flight.
    static constexpr int kNetworkMilliseconds = 5;

    PlatformDriverHost(App& app, HostPlatform& platform) : m_app(app), m_platform(platform) {}

    std::vector<std::string> takeLogLines() override { return m_platform.log.takeLines(); }
    std::vector<std::string> takeOpened() override { return m_platform.recorded.take(); }
    std::vector<DrawnPicture> lastDrawn() const override { return m_drawn; }
    std::vector<Shape> lastShapes() const override { return m_shapes; }
    void raisePushToken(const std::string& token) override { m_platform.push.raiseToken(token); }
    void raisePushMessage(const std::string& s) override { m_platform.push.raiseMessage(s); }
    void setDate(const Date& date) override { m_platform.calendar.set(date); }

protected:
    // Virtual frames take no time, so a request in flight gets a little real time before each.
    void giveNetworkTime();
    // Runs the app's drawing pass and remembers what it drew, for `show`.
    void recordDrawing();

    App& m_app;
    HostPlatform& m_platform;

private:
    std::vector<DrawnPicture> m_drawn;
    std::vector<Shape> m_shapes;
};

} // namespace sabora
