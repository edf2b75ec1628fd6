#include "hosts/headless/HeadlessHost.h"

#include <fstream>
#include <iostream>

#include "hosts/shared/Launch.h"
#include "screens/Layouts.h"

namespace sabora {
namespace {

int drive(Driver& driver, std::istream& in) {
    std::string line;
    while (!driver.quitRequested() && std::getline(in, line)) {
        if (auto answer = driver.execute(line))
            std::cout << *answer << std::endl; // flushed at once: a script may wait on it
    }
    return 0;
}

} // namespace

void HeadlessHost::runFrame(double seconds) {
    giveNetworkTime();
    m_app.frame(seconds);
    recordDrawing();
}

int runHeadless(const LaunchOptions& options) {
    std::ifstream script;
    if (!openScript(options, script))
        return 2;
    HostPlatform platform(options.logFile, HostPlatform::Opening::Record);
    App app(platform.platform, options.settings, buildScreen);
    HeadlessHost host(app, platform);
    Driver driver(app, host);
    return drive(driver, options.scriptFile ? static_cast<std::istream&>(script) : std::cin);
}

} // namespace sabora
