// The real app against the real server, through the roads students and staff take. Every
// scenario runs driver scripts from scripts/ on a fresh school with the demo data; the last
// test checks that together they made every exchange the app has, from the screen that
// makes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/Scenario.h"
#include "tests/e2e/School.h"

namespace sabora::e2e {
namespace {

struct ExchangeRow {
    const char* endpoint;
    int screen;
};

// Every exchange of the app: the endpoint and the screen that calls it.
constexpr ExchangeRow kExchanges[] = {
    {"Verify_Credentials.php", 1},
    {"registration.php", 2},
    {"ForgotPassword.php", 22},
    {"ChangePassword.php", 22},
};

// What the scenarios of this run made, across tests.
std::vector<SeenExchange>& everySeen() {
    static std::vector<SeenExchange> seen;
    return seen;
}

class EndToEnd : public ::testing::Test {
protected:
    void TearDown() override {
        auto& all = everySeen();
        all.insert(all.end(), scenario.seen().begin(), scenario.seen().end());
    }

    School school;
    Scenario scenario{school};
};

TEST_F(EndToEnd, AStudentRegistersAndLogsIn) {
    scenario.set("NAME", "Mona Adel");
    scenario.set("MOBILE", "01001234567");
    scenario.set("PARENT", "01112345678");
    scenario.set("USER", "mona.adel");
    scenario.set("PASSWORD", "mona2026");
    scenario.run("register-and-login.sabora");
}

TEST_F(EndToEnd, PasswordRecoveryReplacesTheOldPassword) {
    scenario.set("NEWPASSWORD", "fresh2026");
    scenario.run("recover-password.sabora");
    scenario.set("USER", "demo.student");
    scenario.set("PASSWORD", "student123");
    scenario.run("login-refused.sabora");
}

// Last: every row of the table was reached by some scenario above, from its own screen.
TEST(EndToEndCoverage, EveryExchangeOfTheAppWasMadeFromItsScreen) {
    const auto& seen = everySeen();
    for (const ExchangeRow& row : kExchanges) {
        const std::string path = std::string("/") + row.endpoint;
        const bool reached = std::any_of(seen.begin(), seen.end(), [&](const SeenExchange& s) {
            return s.exchange.path == path &&
                   (s.screenBefore == row.screen || s.screenAfter == row.screen);
        });
        EXPECT_TRUE(reached) << row.endpoint << " from screen " << row.screen
                             << " was reached by no scenario";
    }
}

} // namespace
} // namespace sabora::e2e
