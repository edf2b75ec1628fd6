#pragma once
// What the command line of `sabora` gives a host.
#include <fstream>
#include <optional>
#include <string>

#include "app/Settings.h"

namespace sabora {

struct LaunchOptions {
    Settings settings;
    std::optional<std::string> logFile;    // --log FILE
    std::optional<std::string> scriptFile; // --script FILE
};

// Opens the --script file, if one was given; false, with the reason on standard error, when it
// cannot be read.
bool openScript(const LaunchOptions& options, std::ifstream& script);

// `sabora --headless`: the scripted driver over standard input or the script.
int runHeadless(const LaunchOptions& options);
// `sabora`: the window; with a script, the driver's commands run in it, plus "shot FILE.png".
int runDesktop(const LaunchOptions& options);

} // namespace sabora
