#pragma once
// What the command line of `sabora` gives a host.
#include <optional>
#include <string>

#include "app/Settings.h"

namespace sabora {

struct LaunchOptions {
    Settings settings;
    std::optional<std::string> logFile;    // --log FILE
    std::optional<std::string> scriptFile; // --script FILE
};

// `sabora --headless`: the scripted driver over standard input or the script.
int runHeadless(const LaunchOptions& options);
// `sabora`: the window; with a script, the driver's commands run in it, plus "shot FILE.png".
int runDesktop(const LaunchOptions& options);

} // namespace sabora
