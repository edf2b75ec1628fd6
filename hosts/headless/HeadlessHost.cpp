#include "hosts/headless/HeadlessHost.h"

#include <fstream>
#include <iostream>

#include "hosts/main/Launch.h"
#include "screens/Layouts.h"

namespace sabora {
namespace {

// Remembers what a drawing pass drew, for the driver's `show`.
class RecordingPass : public DrawPass {
public:
    explicit RecordingPass(std::vector<DrawnPicture>& into) : m_into(into) { m_into.clear(); }
    void drawPicture(const Picture& picture, const Rect& where) override {
        m_into.push_back({where, picture.width, picture.height});
    }

private:
    std::vector<DrawnPicture>& m_into;
};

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
    if (m_platform.http.inFlight() > 0)
        m_platform.http.waitForActivity(kNetworkMilliseconds);
    m_app.frame(seconds);
    RecordingPass pass(m_drawn);
    m_app.draw(pass);
}

int runHeadless(const LaunchOptions& options) {
    std::ifstream script;
    if (options.scriptFile) {
        script.open(*options.scriptFile);
        if (!script) {
            std::cerr << "sabora: cannot read script " << *options.scriptFile << "\n";
            return 2;
        }
    }
    HostPlatform platform(options.logFile, HostPlatform::Opening::Record);
    App app(platform.platform, options.settings, buildScreen);
    HeadlessHost host(app, platform);
    Driver driver(app, host);
    return drive(driver, options.scriptFile ? static_cast<std::istream&>(script) : std::cin);
}

} // namespace sabora
