#include "hosts/web/WebHost.h"

#include <gtest/gtest.h>

#include "app/Screens.h"
#include "tests/support/TestApp.h"
#include "tests/web/RecordingSink.h"

namespace sabora::web {
namespace {

// The page's input reaches the app only through widgets the user can reach.
class WebHostTest : public ::testing::Test {
protected:
    int idOf(std::string_view name) {
        const auto widgets = t.app.screen().widgets();
        for (std::size_t i = 0; i < widgets.size(); ++i)
            if (widgets[i]->name() == name)
                return static_cast<int>(i);
        throw std::runtime_error("no widget " + std::string(name));
    }
    void frame() { host.frame(sabora::test::kFrame); }

    sabora::test::TestApp t;
    test::RecordingSink sink;
    WebHost host{t.app, sink};
};

TEST_F(WebHostTest, ATapOnADisabledOrHiddenButtonDoesNothing) {
    frame();
    ASSERT_FALSE(t.widget<Button>("MainMenu_Manager.LoginX").interactable);
    host.click(host.mirror().generation(), idOf("MainMenu_Manager.LoginX"));
    frame();
    EXPECT_EQ(t.screen(), StartScreen);

    t.passProbe();
    frame();
    ASSERT_TRUE(t.widget<Button>("MainMenu_Manager.LoginX").interactable);
    const auto& fix = t.widget<Button>("LoginOrRegister.Fix");
    ASSERT_FALSE(fix.visible());
    host.click(host.mirror().generation(), idOf("LoginOrRegister.Fix"));
    frame();
    EXPECT_EQ(t.screen(), StartScreen);

    host.click(host.mirror().generation(), idOf("MainMenu_Manager.LoginX"));
    frame();
    EXPECT_EQ(t.screen(), LoginScreen);
}

TEST_F(WebHostTest, TypingAndTapsOfAnOlderScreenAreDropped) {
    t.passProbe();
    frame();
    const auto startGeneration = host.mirror().generation();
    const int loginX = idOf("MainMenu_Manager.LoginX");
    host.click(startGeneration, loginX);
    frame();
    ASSERT_EQ(t.screen(), LoginScreen);
    ASSERT_NE(host.mirror().generation(), startGeneration);

    const int user = idOf("login.usernameField");
    host.type(startGeneration, user, "stale");
    host.type(host.mirror().generation(), user, "demo.student");
    frame();
    EXPECT_EQ(t.widget<TextField>("login.usernameField").text, "demo.student");
    // The typed text is what the page holds already: it is not sent back.
    for (const auto& call : sink.take())
        EXPECT_NE(call, "text " + std::to_string(user) + " demo.student");
}

TEST_F(WebHostTest, EnterRightAfterTypingTapsOnceTheScreenHasSeenTheTyping) {
    // Login turns interactable in the frame after both fields hold text; a page that types
    // and taps at once (Enter in the password field, autofill) must not find it still off.
    t.passProbe();
    frame();
    host.click(host.mirror().generation(), idOf("MainMenu_Manager.LoginX"));
    frame();
    ASSERT_EQ(t.screen(), LoginScreen);
    const auto generation = host.mirror().generation();
    host.type(generation, idOf("login.usernameField"), "demo.student");
    host.type(generation, idOf("login.pwField"), "student123");
    host.click(generation, idOf("login.Login"));
    frame();
    EXPECT_TRUE(t.fake.http.to("Verify_Credentials.php").empty());
    frame();
    ASSERT_EQ(t.fake.http.to("Verify_Credentials.php").size(), 1u);
    EXPECT_EQ(t.fake.http.to("Verify_Credentials.php")[0]->field("Password"), "student123");
}

} // namespace
} // namespace sabora::web
