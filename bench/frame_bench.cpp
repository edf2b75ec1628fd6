// The cost of one frame of the app's core (input handlers aside: per-frame checks, task
// resumption, the screen change) on each screen, with no drawing. The window and the driver
// run one such frame per drawn frame, so it must stay far below a frame's 16 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "app/Screen.h"
#include "app/Screens.h"
#include "tests/support/TestApp.h"

namespace sabora {
namespace {

// The screen with the most widgets: the most for its per-frame checks to look at.
int busiestScreen() {
    int busiest = 0;
    std::size_t most = 0;
    for (int n = 0; n < kScreenCount; ++n) {
        test::TestApp t;
        t.openScreen(n);
        if (const auto count = t.app.screen().widgets().size(); count > most) {
            most = count;
            busiest = n;
        }
    }
    return busiest;
}

void frameOf(benchmark::State& state, int screen) {
    test::TestApp t;
    t.passProbe();
    t.openScreen(screen);
    for (auto _ : state)
        t.app.frame(test::kFrame);
    state.SetLabel(std::string(t.app.screen().name()) + ", " +
                   std::to_string(t.app.screen().widgets().size()) + " widgets");
}

void BM_FrameOfTheBusiestScreen(benchmark::State& state) {
    frameOf(state, busiestScreen());
}
BENCHMARK(BM_FrameOfTheBusiestScreen);

void BM_FrameOfScreen(benchmark::State& state) {
    frameOf(state, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_FrameOfScreen)->DenseRange(0, kScreenCount - 1);

} // namespace
} // namespace sabora

BENCHMARK_MAIN();
