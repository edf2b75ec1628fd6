// The browser host's entry: the platform of the page, the app, and the page's frame loop.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <memory>

#include "app/App.h"
#include "app/platform/Platform.h"
#include "hosts/common/EventPushClient.h"
#include "hosts/common/FribidiShaper.h"
#include "hosts/common/StdRandom.h"
#include "hosts/web/BrowserServices.h"
#include "hosts/web/FetchHttp.h"
#include "hosts/web/Page.h"
#include "hosts/web/WebHost.h"
#include "hosts/web/WebPictureDecoder.h"
#include "screens/Layouts.h"

namespace sabora::web {
namespace {

// A frame after the tab slept counts as at most this long, so waits do not all end at once.
constexpr double kLongestFrameSeconds = 1.0;

// The server that serves the page is the app's server: every address starts at its origin.
Settings pageSettings(const std::string& origin) {
    Settings settings;
    settings.set(Settings::kServerBaseAddress, origin);
    settings.set(Settings::kProbeAddress, origin + "/");
    settings.set(Settings::kScheduleImageAddress, origin + "/schedule.png");
    settings.set(Settings::kGroupPageAddress, origin + "/group");
    return settings;
}

struct WebRun {
    explicit WebRun(const std::string& origin)
        : http(origin),
          opener(log), platform{http, calendar, opener, random, log, push, shaper, pictures},
          app(platform, pageSettings(origin), buildScreen), host(app, elements) {}

    ConsoleLog log;
    FetchHttp http;
    BrowserCalendar calendar;
    BrowserOpener opener;
    StdRandom random;
    EventPushClient push;
    FribidiShaper shaper;
    WebPictureDecoder pictures;
    Platform platform;
    App app;
    page::PageElements elements;
    WebHost host;
    double lastMs = 0;
    bool first = true;
};

void runFrame(void* arg) {
    auto& run = *static_cast<WebRun*>(arg);
    const double now = emscripten_get_now();
    const double seconds =
        run.first ? 0.0 : std::clamp((now - run.lastMs) / 1000.0, 0.0, kLongestFrameSeconds);
    run.lastMs = now;
    run.host.frame(seconds);
    if (run.first) {
        run.first = false;
        page::ready();
    }
}

} // namespace
} // namespace sabora::web

using sabora::web::WebRun;

extern "C" {
EMSCRIPTEN_KEEPALIVE void sabora_type(void* run, unsigned generation, int id, const char* text) {
    static_cast<WebRun*>(run)->host.type(generation, id, text ? text : "");
}
EMSCRIPTEN_KEEPALIVE void sabora_select(void* run, unsigned generation, int id, int index) {
    static_cast<WebRun*>(run)->host.select(generation, id, index);
}
EMSCRIPTEN_KEEPALIVE void sabora_click(void* run, unsigned generation, int id) {
    static_cast<WebRun*>(run)->host.click(generation, id);
}
}

int main() {
    // The run lives as long as the page: the frame loop owns it from here on.
    auto run = std::make_unique<WebRun>(sabora::web::page::origin());
    sabora::web::page::attach(run.get());
    // The start screen's listener has subscribed by now; the page's token is its first event.
    run->push.raiseToken(sabora::web::pageToken());
    emscripten_set_main_loop_arg(sabora::web::runFrame, run.release(), 0, false);
    return 0;
}
