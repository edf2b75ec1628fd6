/*
 * Checks which addresses the openers accept and what reaches the program that opens them. The
 * XdgOpener tests give it a launcher that starts nothing: it notes the argument list in a vector
 * owned by the test and answers with a preset failure or none. RecordingOpener is checked beside
 * it on the refused addresses, both writing to one log sink. The last test runs the real
 * SpawnLauncher.
 */
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hosts/common/LogSink.h"
#include "hosts/common/RecordingOpener.h"
#include "hosts/common/SpawnLauncher.h"
#include "hosts/common/XdgOpener.h"

namespace sabora {
namespace {

using Argv = std::vector<std::string>;

class RecordingLauncher final : public Launcher {
public:
    explicit RecordingLauncher(std::vector<Argv>& launched, std::optional<std::string> failure)
        : m_launched(launched), m_failure(std::move(failure)) {}
    std::optional<std::string> launch(const Argv& argv) override {
        m_launched.push_back(argv);
        return m_failure;
    }

private:
    // A reference, because the opener takes ownership of the launcher and the test still has to
    // read the list. The vector must outlive the opener.
    std::vector<Argv>& m_launched;
    std::optional<std::string> m_failure;
};

// Schemes count in either case, and characters a shell would act on, such as $( and &, must arrive
// unchanged.
const std::string kOpenable[] = {
    "https://example.org/answers?quiz=1&x=$(reboot)",
    "http://127.0.0.1:8080/schedule.png",
    "tel://+201001234567",
    "sms:+201001234567?&body=Hello%20there",
    "HTTPS://EXAMPLE.ORG",
    "geo:30.0444,31.2357?q=Nasr%20City%20centre",
    "mailto:teacher@example.org?subject=Quiz%201",
    "GEO:0,0",
};
// Among these are near misses: "geo" has no colon, "geox" a letter too many, "mailt" one too few,
// and one address starts with a blank.
const std::string kRefused[] = {
    "file:///etc/passwd",
    "javascript:alert(1)",
    "--help",
    "www.example.org",
    "",
    "smsto:+20100",
    "ftp://example.org/file",
    " https://example.org",
    "geo",
    "geox:30,31",
    "mailt:someone@example.org",
    "maps:30,31",
};

class Openers : public testing::Test {
protected:
    std::ostringstream m_console;
    LogSink m_log{m_console, std::nullopt};
};

TEST_F(Openers, XdgOpenerHandsTheAddressAsOneArgumentWithoutAShell) {
    std::vector<Argv> launched;
    XdgOpener opener(m_log, std::make_unique<RecordingLauncher>(launched, std::nullopt));
    for (const auto& address : kOpenable)
        EXPECT_TRUE(opener.open(address)) << address;
    ASSERT_EQ(launched.size(), std::size(kOpenable));
    for (std::size_t i = 0; i < launched.size(); ++i)
        EXPECT_EQ(launched[i], (Argv{"xdg-open", kOpenable[i]}));
    EXPECT_TRUE(m_log.takeLines().empty());
}

TEST_F(Openers, BothOpenersRefuseOtherSchemesAndLogIt) {
    std::vector<Argv> launched;
    XdgOpener xdg(m_log, std::make_unique<RecordingLauncher>(launched, std::nullopt));
    RecordingOpener recording(m_log);
    for (const auto& address : kRefused) {
        SCOPED_TRACE(address);
        EXPECT_FALSE(xdg.open(address)) << "the screen says so";
        EXPECT_FALSE(recording.open(address));
        // takeLines empties the log, so a round finds just its own two lines, one from each
        // opener.
        const auto lines = m_log.takeLines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], lines[1]);
        EXPECT_NE(lines[0].find("not opened"), std::string::npos);
        EXPECT_TRUE(lines[0].ends_with(address));
    }
    EXPECT_TRUE(launched.empty());
    EXPECT_TRUE(recording.take().empty());
}

TEST_F(Openers, AnOpenerThatCannotStartIsLogged) {
    std::vector<Argv> launched;
    XdgOpener opener(m_log, std::make_unique<RecordingLauncher>(
                                launched, "could not start xdg-open: No such file or directory"));
    EXPECT_FALSE(opener.open("https://example.org"));
    EXPECT_EQ(m_log.takeLines(),
              std::vector<std::string>{"could not start xdg-open: No such file or directory"});
}

TEST_F(Openers, RecordingOpenerKeepsWhatWasOpenedSinceTheLastTake) {
    RecordingOpener opener(m_log);
    opener.open(kOpenable[0]);
    opener.open(kOpenable[2]);
    EXPECT_EQ(opener.take(), (std::vector<std::string>{kOpenable[0], kOpenable[2]}));
    // The first take emptied the record, so a second one finds nothing.
    EXPECT_TRUE(opener.take().empty());
    opener.open(kOpenable[3]);
    EXPECT_EQ(opener.take(), std::vector<std::string>{kOpenable[3]});
}

TEST(SpawnLauncher, StartsAProgramFromThePathOrSaysWhyNot) {
    SpawnLauncher launcher;
    // No value means the program was started; otherwise the value is the reason it was not.
    EXPECT_EQ(launcher.launch({"true", "ignored argument"}), std::nullopt);
    const auto failure = launcher.launch({"sabora-no-such-program"});
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->find("sabora-no-such-program"), std::string::npos);
    // An empty argument list is answered with a failure.
    EXPECT_TRUE(launcher.launch({}));
}

} // namespace
} // namespace sabora
