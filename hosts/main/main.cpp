// sabora [--headless] [--set Name=value]... [--log FILE] [--script FILE] [--conf FILE]
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/shared/Launch.h"

namespace {

constexpr const char* kUsage =
    "usage: sabora [--headless] [--set Name=value]... [--log FILE] [--script FILE] [--conf FILE]\n"
    "  --headless      run the scripted driver on standard input (or --script) instead of a "
    "window\n"
    "  --set N=V       override a setting (ServerBaseAddress, ProbeAddress, ScheduleImageAddress,\n"
    "                  GroupPageAddress, SmsRecipient)\n"
    "  --log FILE      also append the debug log to FILE\n"
    "  --script FILE   run the driver's commands from FILE\n"
    "  --conf FILE     read settings from FILE instead of ./sabora.conf\n";

// The conf path and the assignments wait here until the whole command line is read, so the order
// of --conf and --set does not matter.
struct Parsed {
    sabora::LaunchOptions options;
    bool headless = false;
    std::optional<std::string> conf;
    std::vector<std::string> assignments;
};

// Reads the conf file first, so that every --set wins over it.
std::optional<std::string> applySettings(Parsed& parsed) {
    const std::string path = parsed.conf.value_or("sabora.conf");
    std::ifstream file(path);
    if (file) {
        std::stringstream text;
        text << file.rdbuf();
        if (auto error = parsed.options.settings.readConf(text.str(), path))
            return error;
    } else if (parsed.conf) {
        // Only a file named by --conf must exist; without the flag, a missing sabora.conf just
        // leaves the settings as they were.
        return "cannot read " + path;
    }
    for (const auto& assignment : parsed.assignments)
        if (auto error = parsed.options.settings.setAssignment(assignment))
            return error;
    return std::nullopt;
}

std::optional<std::string> parse(int argc, char** argv, Parsed& parsed) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Takes the next argument whatever it looks like: "--log --headless" logs to a file named
        // "--headless" and still opens the window.
        auto value = [&](std::string_view flag) -> std::optional<std::string> {
            if (i + 1 >= argc)
                return std::nullopt;
            (void)flag;
            // Moves the loop's own index, so that the value is not read again as an option.
            return std::string(argv[++i]);
        };
        if (arg == "--headless") {
            parsed.headless = true;
        } else if (arg == "--set" || arg == "--log" || arg == "--script" || arg == "--conf") {
            auto v = value(arg);
            if (!v)
                return std::string(arg) + " needs a value";
            if (arg == "--set")
                parsed.assignments.push_back(*v);
            else if (arg == "--log")
                parsed.options.logFile = *v;
            else if (arg == "--script")
                parsed.options.scriptFile = *v;
            else
                parsed.conf = *v;
        } else if (arg.starts_with("--set=")) {
            // Drops the 6 characters of "--set=": "--set=A=b" leaves "A=b". The other flags have
            // no joined form, so "--log=x" is an unknown option.
            parsed.assignments.emplace_back(arg.substr(6));
        } else {
            return "unknown option \"" + std::string(arg) + "\"";
        }
    }
    return applySettings(parsed);
}

} // namespace

int main(int argc, char** argv) {
    // Looked for before parsing, so help wins over a bad command line: "--bogus --help" prints the
    // usage on standard output and returns 0.
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--help" || std::string_view(argv[i]) == "-h") {
            std::cout << kUsage;
            return 0;
        }
    }
    Parsed parsed;
    // Exit code 2 means a bad command line or bad settings; 1, below, means that a host threw
    // while it ran.
    if (auto error = parse(argc, argv, parsed)) {
        std::cerr << "sabora: " << *error << "\n" << kUsage;
        return 2;
    }
    try {
        return parsed.headless ? sabora::runHeadless(parsed.options)
                               : sabora::runDesktop(parsed.options);
    } catch (const std::exception& e) {
        std::cerr << "sabora: " << e.what() << "\n";
        return 1;
    }
}
