#pragma once
// A child process of the tests, with its standard error readable line by line; killed and
// reaped when the object goes.
#include <string>
#include <sys/types.h>
#include <vector>

namespace sabora::test {

class Subprocess {
public:
    explicit Subprocess(const std::vector<std::string>& argv);
    ~Subprocess();
    Subprocess(const Subprocess&) = delete;
    Subprocess& operator=(const Subprocess&) = delete;

    // The next line of the child's standard error; false at its end.
    bool readErrorLine(std::string& line);
    void kill(int signal);
    // Waits for the child; its exit status, or 128 + the signal that ended it.
    int wait();

private:
    pid_t m_pid = -1;
    int m_errFd = -1;
    std::string m_buffer;
};

// Runs a command to its end; its exit status.
int runToEnd(const std::vector<std::string>& argv);

} // namespace sabora::test
