/*
 * Starts the program as a child process whose three standard streams are files in a fresh
 * temporary folder, waits for it to end, then returns its exit status and what it wrote. With
 * files in place of pipes, a child that prints a lot cannot stall on a full pipe, and the output
 * is read after the child has finished.
 */
#include "tests/headless/RunSabora.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace sabora::test {
namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A newline at the end adds no empty line: "a\nb\n" gives two lines, and empty text gives none.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

SaboraRun runSabora(const std::vector<std::string>& arguments, const std::string& script) {
    char dir[] = "/tmp/sabora-run-XXXXXX";
    if (!mkdtemp(dir))
        throw std::runtime_error("no temporary folder");
    const std::string base = dir;
    const std::string in = base + "/script", out = base + "/out", err = base + "/err";
    // The unnamed stream closes at the end of this statement, so the script is on disk before the
    // child opens it.
    std::ofstream(in) << script;

    std::vector<std::string> args{SABORA_BINARY};
    args.insert(args.end(), arguments.begin(), arguments.end());
    // These pointers refer into the strings of args, so args must be complete before the loop and
    // stay unchanged until the spawn.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error("cannot start " + args[0]);
    int status = 0;
    waitpid(pid, &status, 0);

    SaboraRun run;
    // A child ended by a signal has no exit code and is reported as -1.
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.lines = splitLines(readAll(out));
    run.errors = readAll(err);
    // rmdir removes nothing but an empty folder, so the files go first.
    for (const auto& f : {in, out, err})
        std::remove(f.c_str());
    rmdir(dir);
    return run;
}

} // namespace sabora::test
