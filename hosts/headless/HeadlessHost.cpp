/*
 * Runs the app without a window, driven line by line from the script or standard input. Each line
 * goes to the driver, whose frame commands come back through runFrame, and its answer is printed.
 * The platform is opened for recording, so that commands can report what the app did.
 */
#include "hosts/headless/HeadlessHost.h"

#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>

#include "hosts/shared/Launch.h"
#include "screens/Layouts.h"
#include "wire/Text.h"

namespace sabora {
namespace {

// Quit is checked before the read, so no line after it is consumed. Refused commands still end in
// exit code 0.
int drive(Driver& driver, std::istream& in) {
    std::string line;
    while (!driver.quitRequested() && std::getline(in, line)) {
        if (auto answer = driver.execute(line))
            std::cout << *answer << std::endl; // flushed at once: a script may wait on it
    }
    return 0;
}

} // namespace

std::map<std::string, DriverCommand, std::less<>> HeadlessHost::commands() {
    ScriptedFiles& files = m_platform.scriptedFiles;
    // The commands hold `files` by reference, so the platform must outlive the driver that keeps
    // this map.
    return {{"saved",
             [&files](std::string_view) {
                 nlohmann::ordered_json saved = nlohmann::ordered_json::array();
                 for (const SavedFile& f : files.takeSaved())
                     saved.push_back({{"name", f.name}, {"type", f.mediaType}, {"text", f.text}});
                 nlohmann::ordered_json j;
                 j["saved"] = std::move(saved);
                 j["picking"] = files.picking();
                 return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
             }},
            {"pick", [&files](std::string_view rest) {
                 const std::string why = files.choose(std::string(trimBlanks(rest)));
                 return why.empty() ? std::string("ok") : "! " + why;
             }}};
}

void HeadlessHost::runFrame(double seconds) {
    // Drawing is recorded last, so that `show` describes the state this frame left.
    giveNetworkTime();
    m_app.frame(seconds);
    recordDrawing();
}

int runHeadless(const LaunchOptions& options) {
    std::ifstream script;
    if (!openScript(options, script))
        return 2;
    // Each object refers to those above it, so this order also destroys them safely in reverse.
    HostPlatform platform(options.logFile, HostPlatform::Opening::Record);
    App app(platform.platform, options.settings, buildScreen);
    HeadlessHost host(app, platform);
    Driver driver(app, host);
    return drive(driver, options.scriptFile ? static_cast<std::istream&>(script) : std::cin);
}

} // namespace sabora
