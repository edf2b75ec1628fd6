#pragma once
// Child processes of the end-to-end tests: the real server, its admin commands, and the real
// app's headless driver spoken to line by line.
#include <sys/types.h>

#include <string>
#include <vector>

namespace sabora::e2e {

// A child with pipes to its standard input and output; standard error goes to a file. Killed
// and reaped when the object goes.
class Child {
public:
    Child(const std::vector<std::string>& argv, const std::string& errorFile,
          const std::vector<std::string>& environment = {});
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    void write(const std::string& text);
    void closeInput();
    // The next line of standard output, waiting at most `seconds` of real time; false at its
    // end or on the timeout.
    bool readLine(std::string& line, int seconds);
    // Everything left on standard output, to its end.
    std::string readRest();
    void stop(int signal);
    int wait();

private:
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    std::string m_buffer;
};

std::string readFile(const std::string& path);

struct Run {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs a command to its end with `input` on standard input.
Run run(const std::vector<std::string>& argv, const std::string& input = {},
        const std::vector<std::string>& environment = {});

// A fresh temporary folder, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace sabora::e2e
