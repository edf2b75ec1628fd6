/*
 * Checks the start screen's connection probe by advancing the app in frames of a chosen length and
 * answering its recorded HTTP request by hand. An answer is followed by at least one more frame
 * before the buttons and the message are examined. The cases cover success, the ten-second limit
 * and its exception for a reply more than half received, retries after failures, and leaving the
 * screen.
 */
#include <gtest/gtest.h>

#include "app/Screens.h"
#include "tests/support/TestApp.h"

namespace sabora {
namespace {

using test::TestApp;

class Probe : public ::testing::Test {
protected:
    TestApp t;
    Button& login() { return t.widget<Button>("MainMenu_Manager.LoginX"); }
    Button& reg() { return t.widget<Button>("MainMenu_Manager.RegisterX"); }
    std::string message() { return t.widget<Label>("MainMenu_Manager.InternetError").text; }
    std::size_t probes() { return t.fake.http.to("/").size(); }
    // The newest request, so once a retry has been sent this is the new probe and no longer the
    // one that failed.
    test::RecordedRequest& probe() { return t.fake.http.last(); }
    // Buttons and message change together: enabled goes with an empty message, disabled with the
    // warning.
    void expectEnabled(bool enabled) {
        EXPECT_EQ(login().interactable, enabled);
        EXPECT_EQ(reg().interactable, enabled);
        EXPECT_EQ(message(), enabled ? "" : "Kindly check your internet connection.");
    }
};

TEST_F(Probe, FirstFrameSendsOneGetOfTheProbeAddress) {
    EXPECT_EQ(t.fake.http.count(), 0u);
    t.frames(1);
    ASSERT_EQ(t.fake.http.count(), 1u);
    EXPECT_EQ(probe().method, "GET");
    EXPECT_EQ(probe().address, t.app.settings().ProbeAddress());
    t.frames(30);
    EXPECT_EQ(t.fake.http.count(), 1u) << "no second probe while one runs";
}

TEST_F(Probe, SuccessAfterThreeSecondsEnablesBothButtons) {
    t.frames(1);
    t.run(3.0);
    probe().reply("pong");
    t.frames(1);
    expectEnabled(true);
    t.run(20);
    EXPECT_EQ(t.fake.http.count(), 1u) << "no further probe after a success";
}

TEST_F(Probe, GivesUpAtExactlyTenSecondsWithHalfTheReply) {
    // Frames of 0.5 s sum to exactly 10.0 in a 32-bit float.
    t.frames(1, 0.5);
    // Exactly half is not enough to go on waiting; the limit still applies here, while 0.6 in a
    // later test lifts it.
    probe().progress = 0.5;
    t.frames(18, 0.5); // 9.5 s summed
    EXPECT_EQ(message(), "") << "still probing";
    EXPECT_EQ(t.fake.http.count(), 1u);
    EXPECT_FALSE(probe().released);
    t.frames(1, 0.5); // 10.0 s: gives up
    expectEnabled(false);
    // This has to be checked before the next frame, after which probe() would return the new
    // request.
    EXPECT_TRUE(probe().abandoned) << "a probe given up is left running, not cancelled";
    t.frames(1, 0.5);
    EXPECT_EQ(t.fake.http.count(), 2u) << "a new probe on the frame after the failure";
}

TEST_F(Probe, AtSixtyFramesASecondItGivesUpInTheSixHundredthFrame) {
    // The 32-bit sum of 600 frames of 1/60 s is just above 10.0.
    t.frames(599);
    EXPECT_FALSE(probe().abandoned);
    EXPECT_EQ(message(), "");
    t.frames(1);
    EXPECT_TRUE(probe().abandoned);
    expectEnabled(false);
}

TEST_F(Probe, MoreThanHalfAtTenSecondsKeepsWaitingWithoutLimit) {
    t.frames(1, 0.5);
    probe().progress = 0.6;
    // With the first frame this makes 61 frames of 0.5 s, or 30.5 s, about three times the limit.
    t.frames(60, 0.5); // 30 s
    EXPECT_EQ(t.fake.http.count(), 1u);
    probe().reply("pong");
    t.frames(1);
    expectEnabled(true);
}

TEST_F(Probe, FailureShowsTheMessageAndProbesAgainEveryTime) {
    for (std::size_t attempt = 1; attempt <= 3; ++attempt) {
        t.frames(1);
        // The count equals the attempt number, so the frame that shows a failure does not send the
        // next probe; that waits for the frame after.
        ASSERT_EQ(t.fake.http.count(), attempt);
        probe().failTransport("Could not resolve host");
        t.frames(1);
        expectEnabled(false);
    }
    t.frames(1);
    // An HTTP error status counts as a failure just as a transport error does.
    probe().failHttp(500);
    t.frames(1);
    expectEnabled(false);
}

TEST_F(Probe, EveryOpeningOfTheStartScreenProbesAgain) {
    t.passProbe();
    expectEnabled(true);
    t.click("MainMenu_Manager.LoginX");
    t.frames(1);
    ASSERT_EQ(t.screen(), LoginScreen);
    t.click("back");
    t.frames(1);
    ASSERT_EQ(t.screen(), StartScreen);
    // Counted after the frame that brought the start screen back, since its new probe goes out one
    // frame later.
    const auto before = t.fake.http.count();
    t.frames(1);
    EXPECT_EQ(t.fake.http.count(), before + 1);
}

TEST_F(Probe, LeavingTheScreenEndsARunningProbe) {
    t.frames(1);
    t.app.open(LoginScreen);
    t.frames(1);
    // Leaving the screen releases the request without abandoning it, unlike the time limit, which
    // leaves it running.
    EXPECT_TRUE(probe().released);
    EXPECT_FALSE(probe().abandoned);
}

} // namespace
} // namespace sabora
