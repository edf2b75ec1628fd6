// The browser host's share of a frame: comparing the widget tree with what the page shows, and
// building a screen's elements afresh, without the page's own work (the sink only counts).
#include <benchmark/benchmark.h>

#include <string>

#include "app/Screens.h"
#include "hosts/web/Mirror.h"
#include "tests/support/TestApp.h"

namespace sabora {
namespace {

// Each callback costs one increment behind a virtual call, so the timings hold the mirror's own
// comparing and the preparing of arguments, with next to nothing for the receiving side.
class CountingSink final : public web::ElementSink {
public:
    long calls = 0;
    void reset(std::uint32_t, const std::string&) override { ++calls; }
    void create(int, WidgetKind, int, const std::string&, bool, bool, bool) override { ++calls; }
    void frame(int, const Rect&, int) override { ++calls; }
    void style(int, const TextStyle&) override { ++calls; }
    void text(int, const std::string&) override { ++calls; }
    void placeholder(int, const std::string&) override { ++calls; }
    void describe(int, const web::Description&) override { ++calls; }
    void reading(int, web::Reading) override { ++calls; }
    void room(int, float) override { ++calls; }
    void flows(int, float) override { ++calls; }
    void shown(int, bool) override { ++calls; }
    void enabled(int, bool) override { ++calls; }
    void focus(int) override { ++calls; }
    void options(int, const std::vector<std::string>&) override { ++calls; }
    void selected(int, int) override { ++calls; }
    void picture(int, const Picture&, bool, const Rect&) override { ++calls; }
    void picturesEnd(int) override { ++calls; }
    void shapes(int, float, float, const std::string&) override { ++calls; }
};

void BM_MirrorOfAnUnchangedScreen(benchmark::State& state) {
    test::TestApp t;
    t.openScreen(RegistrationScreen);
    CountingSink sink;
    web::Mirror mirror(sink);
    // This first update, outside the timed loop, reports the whole screen to the sink. No app
    // frame runs afterwards, so each timed update compares the same widgets again and measures the
    // cost of finding nothing to change.
    mirror.update(t.app.screen());
    for (auto _ : state)
        mirror.update(t.app.screen());
    // The widget count goes into the label because the cost depends on the size of the screen, so
    // results are comparable only for equal counts.
    state.SetLabel(std::to_string(t.app.screen().widgets().size()) + " widgets");
}
BENCHMARK(BM_MirrorOfAnUnchangedScreen);

void BM_MirrorBuildingAScreen(benchmark::State& state) {
    test::TestApp t;
    t.openScreen(RegistrationScreen);
    CountingSink sink;
    for (auto _ : state) {
        // A fresh mirror has no earlier state to compare with, so each pass reports the screen
        // from nothing. Moving it out of the loop would turn every pass but the first into the
        // unchanged case above. Its construction and destruction are part of the measured time.
        web::Mirror mirror(sink);
        mirror.update(t.app.screen());
    }
    state.SetLabel(std::to_string(t.app.screen().widgets().size()) + " widgets");
}
BENCHMARK(BM_MirrorBuildingAScreen);

} // namespace
} // namespace sabora

BENCHMARK_MAIN();
