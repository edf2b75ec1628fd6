/*
 * Checks the settings' defaults, the two ways of changing them and the refusal of bad values. Both
 * readConf and setAssignment return an empty optional on success and an error text otherwise, and
 * a later assignment replaces an earlier one.
 */
#include <gtest/gtest.h>

#include "app/Settings.h"

namespace sabora {
namespace {

TEST(Settings, DefaultsPointAtTheLocalDemoServer) {
    Settings s;
    EXPECT_EQ(s.ServerBaseAddress(), "http://127.0.0.1:8080");
    EXPECT_TRUE(isWebAddress(s.ProbeAddress()));
    EXPECT_EQ(Settings::names().size(), 5u);
}

TEST(Settings, ConfThenCommandLineLaterWins) {
    Settings s;
    // The comment and the blank line are skipped, and blanks around "=" aren't part of the value.
    EXPECT_EQ(s.readConf("# comment\n\nServerBaseAddress = https://school.example\n"
                         "ProbeAddress=http://probe.example/ping\n",
                         "sabora.conf"),
              std::nullopt);
    EXPECT_EQ(s.setAssignment("ServerBaseAddress=http://127.0.0.1:9000"), std::nullopt);
    EXPECT_EQ(s.ServerBaseAddress(), "http://127.0.0.1:9000");
    EXPECT_EQ(s.ProbeAddress(), "http://probe.example/ping");
}

TEST(Settings, BadValuesAreClearErrorsAndChangeNothing) {
    Settings s;
    const std::string before = s.ProbeAddress();
    // The rows cover a wrong scheme, a missing host, an unknown name, a missing "=", malformed
    // numbers, and a base address with a query or fragment.
    for (const char* bad : {"ProbeAddress=not an address", "ProbeAddress=ftp://x",
                            "ProbeAddress=", "ProbeAddress=http://", "Unknown=http://x",
                            "ProbeAddress", "SmsRecipient=12345", "SmsRecipient=+12a",
                            "ServerBaseAddress=http://h/?x=1", "ServerBaseAddress=http://h/#top"}) {
        auto error = s.setAssignment(bad);
        ASSERT_TRUE(error.has_value()) << bad;
        EXPECT_FALSE(error->empty());
    }
    EXPECT_EQ(s.ProbeAddress(), before);
    auto confError = s.readConf("ServerBaseAddress = http://ok\nProbeAddress = nope\n", "my.conf");
    ASSERT_TRUE(confError);
    // The error gives file and line, counted from 1: the bad value stands on the second line.
    EXPECT_NE(confError->find("my.conf:2"), std::string::npos);
}

} // namespace
} // namespace sabora
