#pragma once
// The driver's host without a window: real requests, virtual frame time, a recorded drawing pass.
#include "app/App.h"
#include "hosts/headless/Driver.h"
#include "hosts/main/HostPlatform.h"

namespace sabora {

class HeadlessHost : public DriverHost {
public:
    // Real milliseconds the network gets before each frame while a request is in flight.
    static constexpr int kNetworkMilliseconds = 5;

    HeadlessHost(App& app, HostPlatform& platform) : m_app(app), m_platform(platform) {}

    void runFrame(double seconds) override;
    std::vector<std::string> takeLogLines() override { return m_platform.log.takeLines(); }
    std::vector<std::string> takeOpened() override { return m_platform.recorded.take(); }
    std::vector<DrawnPicture> lastDrawn() const override { return m_drawn; }
    void raisePushToken(const std::string& token) override { m_platform.push.raiseToken(token); }
    void raisePushMessage(const std::string& s) override { m_platform.push.raiseMessage(s); }
    void setDate(const Date& date) override { m_platform.calendar.set(date); }

private:
    App& m_app;
    HostPlatform& m_platform;
    std::vector<DrawnPicture> m_drawn;
};

} // namespace sabora
