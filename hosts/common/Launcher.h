#pragma once
// Starting a program, behind an interface so that tests see the argument list and start
// nothing.
#include <optional>
#include <string>
#include <vector>

namespace sabora {

class Launcher {
public:
    virtual ~Launcher() = default;
    // Starts argv[0], looked up on PATH, with these arguments and no shell. Nothing when it
    // started, else why it could not.
    virtual std::optional<std::string> launch(const std::vector<std::string>& argv) = 0;
};

} // namespace sabora
