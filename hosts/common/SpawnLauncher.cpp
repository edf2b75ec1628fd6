#include "hosts/common/SpawnLauncher.h"

#include <cerrno>
#include <cstring>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace sabora {

std::optional<std::string> SpawnLauncher::launch(const std::vector<std::string>& argv) {
    if (argv.empty())
        return "nothing to start";
    std::vector<char*> arguments;
    for (const auto& argument : argv)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);

    pid_t child = 0;
    if (const int error =
            posix_spawnp(&child, arguments[0], nullptr, nullptr, arguments.data(), environ))
        return "could not start " + argv[0] + ": " + std::strerror(error);
    // The opener may stay in the foreground as long as the program it hands the address to,
    // so the frame loop never waits for it: a thread of its own waits and reaps it.
    std::thread([child] {
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return std::nullopt;
}

} // namespace sabora
