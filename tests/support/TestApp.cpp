/*
 * Steps the app through frames of scripted length, so a helper returns with its frames already
 * run.
 */
#include "tests/support/TestApp.h"

#include <cmath>

#include "screens/Layouts.h"

namespace sabora::test {

TestApp::TestApp(Settings settings, App::ScreenBuilder builder)
    : app(fake.platform, std::move(settings), builder ? std::move(builder) : buildScreen) {}

void TestApp::frames(int count, double seconds) {
    for (int i = 0; i < count; ++i)
        app.frame(seconds);
}

void TestApp::run(double seconds) {
    // The small margin keeps rounding from adding a frame: 30.0000000001 gives 30, while 30.5
    // gives 31.
    frames(static_cast<int>(std::ceil(seconds / kFrame - 1e-6)));
}

void TestApp::openScreen(int number) {
    app.open(number);
    frames(1);
}

void TestApp::passProbe() {
    frames(1);
    fake.http.last().reply("ok");
    frames(2);
}

} // namespace sabora::test
