// The child-process helper of the server and end-to-end suites, on small shell commands.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "tests/support/ChildProcess.h"

namespace sabora::test {
namespace {

std::vector<std::string> shell(const std::string& command) {
    return {"/bin/sh", "-c", command};
}

TEST(ChildProcessTest, OutputAndErrorsAreReadSideBySideToTheirEnds) {
    // Far more on errors than a pipe holds, before anything on output: read one after the
    // other, the child would wait on errors while the test waited on output.
    const Finished f = runToEnd(shell("head -c 300000 /dev/zero | tr '\\0' e >&2; "
                                      "echo done; cat; exit 3"),
                                "typed\n");
    EXPECT_EQ(f.status, 3);
    EXPECT_EQ(f.output, "done\ntyped\n");
    EXPECT_EQ(f.errors, std::string(300000, 'e'));
}

TEST(ChildProcessTest, LinesComeOneByOneAsTheChildAnswers) {
    ChildProcess cat(Launch({"/bin/cat"}).input(Stream::pipe()).output(Stream::pipe()));
    std::string line;
    // Nothing written yet: a read that may not wait says so at once.
    EXPECT_FALSE(cat.readOutputLine(line, std::chrono::milliseconds(0)));
    cat.write("first\nsecond\nthird without a break");
    EXPECT_TRUE(cat.readOutputLine(line));
    EXPECT_EQ(line, "first");
    EXPECT_TRUE(cat.readOutputLine(line, std::chrono::seconds(60)));
    EXPECT_EQ(line, "second");
    cat.closeInput();
    EXPECT_FALSE(cat.readOutputLine(line)) << "a last text without a line break is no line";
    EXPECT_EQ(cat.readRest().first, "third without a break");
    EXPECT_EQ(cat.wait(), 0);
}

TEST(ChildProcessTest, ErrorsGoWhereTheLaunchSaysAndTheEnvironmentIsAdded) {
    TempDir dir;
    const std::string file = dir.path() + "/errors";
    ChildProcess child(Launch(shell("echo \"$SABORA_CHILD_TEST\" >&2; echo to-the-pipe"))
                           .environment({"SABORA_CHILD_TEST=seen"})
                           .output(Stream::pipe())
                           .errors(Stream::file(file)));
    std::string line;
    EXPECT_TRUE(child.readOutputLine(line));
    EXPECT_EQ(line, "to-the-pipe");
    EXPECT_EQ(child.wait(), 0);
    EXPECT_EQ(readFile(file), "seen\n");
}

TEST(ChildProcessTest, AKilledChildReportsItsSignal) {
    ChildProcess cat(Launch({"/bin/cat"}).input(Stream::pipe()).errors(Stream::pipe()));
    cat.kill(SIGTERM);
    std::string line;
    EXPECT_FALSE(cat.readErrorLine(line)); // its end closes the pipe
    EXPECT_EQ(cat.wait(), 128 + SIGTERM);
}

TEST(ChildProcessTest, AProgramThatCannotStartIsAnError) {
    EXPECT_THROW({ ChildProcess child(Launch({"/nonexistent/program"})); }, std::runtime_error);
}

} // namespace
} // namespace sabora::test
