#pragma once
// Runs the real `sabora` binary with arguments and a script on its standard input, and gives
// back what it printed, line by line.
#include <string>
#include <vector>

namespace sabora::test {

struct SaboraRun {
    int exitStatus = -1;
    std::vector<std::string> lines; // standard output
    std::string errors;             // standard error
};

SaboraRun runSabora(const std::vector<std::string>& arguments, const std::string& script);

} // namespace sabora::test
