// The window's work for one drawn frame of a screen, up to the draw lists: ImGui's frame, the
// widget tree painted, display forms of typed Arabic shaped. Rasterising is the GPU's (or the
// software renderer's) and is left out.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <imgui.h>

#include "app/Screen.h"
#include "hosts/common/RememberingShaper.h"
#include "hosts/desktop/Canvas.h"
#include "hosts/desktop/Sdl.h"
#include "tests/support/TestApp.h"

namespace sabora {
namespace {

using namespace desktop;

void BM_PaintOfScreen(benchmark::State& state) {
    SurfacePtr surface(
        SDL_CreateRGBSurfaceWithFormat(0, kCanvasWidth, kCanvasHeight, 32, SDL_PIXELFORMAT_RGBA32));
    RendererPtr renderer(SDL_CreateSoftwareRenderer(surface.get()));
    RememberingShaper shaper;
    test::TestApp t;
    t.passProbe();
    t.openScreen(static_cast<int>(state.range(0)));
    Canvas canvas(renderer.get(), shaper);
    for (auto _ : state) {
        canvas.begin(1.0 / 60, Canvas::Input::Own);
        auto input = canvas.paint(t.app);
        ImGui::Render();
        benchmark::DoNotOptimize(input);
    }
    state.SetLabel(std::string(t.app.screen().name()));
}
// The registration wizard (most widgets), the start screen, the staff menu.
BENCHMARK(BM_PaintOfScreen)->Arg(2)->Arg(0)->Arg(4);

} // namespace
} // namespace sabora

BENCHMARK_MAIN();
