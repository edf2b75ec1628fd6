/*
 * Checks when coroutine tasks start, resume, end and report exceptions, counted in frames of a
 * hand-driven clock. A task runs up to its first suspension before it's adopted by a TaskScope;
 * after that, Runtime::frame resumes the scope once per call. The waits read the shared
 * FrameClock, so its fields must be set before the scope resumes. Destroying the scope destroys
 * the tasks in it and whatever they hold, such as a pending request.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/Backend.h"
#include "app/ShowFor.h"
#include "app/Task.h"
#include "app/Widgets.h"
#include "tests/support/FakePlatform.h"

namespace sabora {
namespace {

// Drives a TaskScope the way the app's frame loop does. Tasks adopted between frames start
// within the frame about to run, as an input handler's task would.
struct Runtime {
    FrameClock clock;
    TaskScope scope;
    void frame(double seconds = 1.0 / 60) {
        // The length is set before resuming because waits add it up, and the frame number rises
        // afterwards, so a task sees one number throughout its step. The resuming flag tells a
        // wait begun by a resumed task from one begun between frames.
        clock.seconds = seconds;
        clock.resuming = true;
        scope.resume();
        ++clock.frame;
        clock.resuming = false;
    }
};

Task recordSteps(Runtime& rt, std::vector<int>& steps) {
    steps.push_back(0);
    co_await NextFrame(rt.clock);
    steps.push_back(1);
    co_await NextFrame(rt.clock);
    steps.push_back(2);
}

Task waitThenMark(Runtime& rt, double seconds, bool& done) {
    co_await WaitSeconds(rt.clock, seconds);
    done = true;
}

TEST(Task, StartsAtOnceAndTakesOneStepPerFrame) {
    Runtime rt;
    std::vector<int> steps;
    rt.scope.adopt(recordSteps(rt, steps));
    EXPECT_EQ(steps, std::vector<int>{0}); // ran up to its first suspension when started
    rt.frame();
    EXPECT_EQ(steps, std::vector<int>{0}) << "the frame in which the wait began does not count";
    rt.frame();
    EXPECT_EQ(steps, (std::vector<int>{0, 1}));
    rt.frame();
    EXPECT_EQ(steps, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(rt.scope.size(), 0u);
}

// The last field is the number of the frame in which the wait must end, counted from 1, not the
// number of frames that pass before it.
struct WaitCase {
    double seconds;
    double frame;
    int framesBeforeReady;
};

class WaitSecondsTiming : public ::testing::TestWithParam<WaitCase> {};

TEST_P(WaitSecondsTiming, ReadyInTheFirstFrameThatReachesTheSum) {
    const auto [seconds, frame, framesBeforeReady] = GetParam();
    Runtime rt;
    bool done = false;
    rt.scope.adopt(waitThenMark(rt, seconds, done)); // between frames, as a handler would
    // Stops one frame short of the expected one, so the test fails for a wait that ends early as
    // well as for one that ends late.
    for (int i = 1; i < framesBeforeReady; ++i) {
        rt.frame(frame);
        ASSERT_FALSE(done) << "ready too early, after frame " << i;
    }
    rt.frame(frame);
    EXPECT_TRUE(done);
}

// The sum of frame lengths must reach the wait: with frames of 0.3 s, three give 0.9 and four give
// 1.2, so a wait of 1.0 ends in the fourth. At 1/60 s, 1.5 s takes 90 frames. A wait of zero still
// needs one frame.
INSTANTIATE_TEST_SUITE_P(Frames, WaitSecondsTiming,
                         ::testing::Values(WaitCase{1.5, 1.0 / 60, 90},
                                           WaitCase{3.0, 1.0 / 60, 180},
                                           WaitCase{2.0, 1.0 / 60, 120}, WaitCase{1.0, 0.3, 4},
                                           WaitCase{0.0, 1.0 / 60, 1}));

Task flash(Runtime& rt, Panel& panel) {
    co_await ShowFor(rt.clock, &panel, 1.5);
}

TEST(Task, ShowForShowsThePanelForItsWholeLength) {
    Runtime rt;
    Panel panel("ErrorPanel");
    panel.set_shown(false);
    // The panel is shown while the task is being created, before a single frame has run.
    rt.scope.adopt(flash(rt, panel));
    EXPECT_TRUE(panel.shown());
    for (int i = 1; i < 90; ++i)
        rt.frame();
    EXPECT_TRUE(panel.shown()) << "89 frames of 1/60 s are not yet 1.5 s";
    rt.frame();
    EXPECT_FALSE(panel.shown());
}

Task stepThenWait(Runtime& rt, bool& done) {
    co_await NextFrame(rt.clock);
    co_await WaitSeconds(rt.clock, 1.0); // begun in a resumption phase: counts from the next frame
    done = true;
}

TEST(Task, AWaitBegunByAResumedTaskCountsFromTheNextFrame) {
    Runtime rt;
    bool done = false;
    rt.scope.adopt(stepThenWait(rt, done));
    rt.frame(); // the frame in which the task started
    rt.frame(); // resumed: the wait begins
    // The frame that began the wait adds nothing, so one second needs 60 more: 59 here and the
    // last one below.
    for (int i = 1; i < 60; ++i)
        rt.frame();
    EXPECT_FALSE(done) << "59 frames counted";
    rt.frame();
    EXPECT_TRUE(done);
}

Task exchangeTask(Runtime&, Backend& backend, Reply& out, bool& resumed) {
    // The exchange lives in the coroutine's own frame, so ending or destroying the task also
    // releases the request. The out and resumed references must outlive the task.
    auto exchange = backend.checked("Any.php", Form().add("A", "1"));
    out = co_await exchange;
    resumed = true;
}

TEST(Task, DestroyingATaskReleasesItsRequestAndStopsIt) {
    test::FakePlatform fake;
    Runtime rt;
    Backend backend(fake.http, fake.log, rt.clock, "http://server");
    Reply reply;
    bool resumed = false;
    auto scope = std::make_unique<TaskScope>();
    scope->adopt(exchangeTask(rt, backend, reply, resumed));
    ASSERT_EQ(fake.http.count(), 1u);
    EXPECT_FALSE(fake.http.last().released);

    // The task is still suspended at its co_await here. The fake keeps its record of the request,
    // which is why last() can still be asked afterwards.
    scope.reset(); // the screen was left
    EXPECT_TRUE(fake.http.last().released);
    fake.http.last().reply("late");
    rt.frame();
    EXPECT_FALSE(resumed);
}

TEST(Task, ExchangeResumesInTheFrameAfterCompletion) {
    test::FakePlatform fake;
    Runtime rt;
    Backend backend(fake.http, fake.log, rt.clock, "http://server");
    Reply reply;
    bool resumed = false;
    rt.scope.adopt(exchangeTask(rt, backend, reply, resumed));
    rt.frame();
    // Progress alone must not wake the task; it takes the completed reply and then one more frame.
    fake.http.last().progress = 0.5;
    rt.frame();
    EXPECT_FALSE(resumed);
    EXPECT_EQ(rt.scope.size(), 1u);
    fake.http.last().reply("hello");
    rt.frame();
    EXPECT_TRUE(resumed);
    EXPECT_EQ(reply.text, "hello");
    EXPECT_TRUE(fake.http.last().released) << "the request goes when its task ends";
}

Task throwsAfterAFrame(Runtime& rt) {
    co_await NextFrame(rt.clock);
    throw std::runtime_error("boom");
}

Task throwsAtOnce() {
    throw std::runtime_error("at once");
    // Never reached, but this keyword makes the function a coroutine. Without it the exception
    // would leave the call itself and adopt would not be entered.
    co_return;
}

TEST(Task, AnExceptionBeforeTheFirstSuspensionIsReportedWithItsReason) {
    std::vector<std::string> reports;
    TaskScope scope([&](const std::string& text) { reports.push_back(text); });
    scope.adopt(throwsAtOnce());
    // The report is there with no frame run, so a task that fails at its start isn't lost.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("at once"), std::string::npos);
}

TEST(Task, AnExceptionEndsOnlyThatTaskAndIsReported) {
    Runtime rt;
    std::vector<std::string> reports;
    // The scope is replaced before a task is adopted, because the reporting callback is given at
    // construction.
    rt.scope = TaskScope([&](const std::string& text) { reports.push_back(text); });
    std::vector<int> steps;
    rt.scope.adopt(throwsAfterAFrame(rt));
    rt.scope.adopt(recordSteps(rt, steps));
    rt.frame();
    rt.frame();
    rt.frame();
    // The failing task was adopted first, so the other one reaching its last step shows that the
    // exception didn't cut the resumption short.
    EXPECT_EQ(steps, (std::vector<int>{0, 1, 2}));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("boom"), std::string::npos);
}

} // namespace
} // namespace sabora
