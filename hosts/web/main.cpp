// The browser host's entry: the platform of the page, the app, and the page's frame loop.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "app/App.h"
#include "app/platform/Platform.h"
#include "hosts/common/RememberingShaper.h"
#include "hosts/common/StdRandom.h"
#include "hosts/web/BrowserFiles.h"
#include "hosts/web/BrowserPush.h"
#include "hosts/web/BrowserServices.h"
#include "hosts/web/FetchHttp.h"
#include "hosts/web/Origin.h"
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
    settings.set(Settings::kScheduleImageAddress, origin + "/Open_Schedule.php");
    settings.set(Settings::kGroupPageAddress, origin + "/group");
    return settings;
}

// The page's settings: the defaults, then the served sabora.conf beside the page, if any.
std::optional<std::string> readSettings(const std::string& origin, const HttpRequest& conf,
                                        Settings& settings) {
    settings = pageSettings(origin);
    if (conf.transportError() || conf.httpError())
        return std::nullopt; // no file: the defaults serve
    if (auto error = settings.readConf(conf.body(), "sabora.conf"))
        return error;
    for (auto name : {Settings::kServerBaseAddress, Settings::kProbeAddress}) {
        const std::string& value = name == Settings::kServerBaseAddress
                                       ? settings.ServerBaseAddress()
                                       : settings.ProbeAddress();
        if (!onOrigin(origin, value))
            return "sabora.conf: " + std::string(name) + " must be on the page's own server (" +
                   origin + "), not " + value;
    }
    return std::nullopt;
}

// Everything the page runs, alive as long as the page. The app starts once the settings file
// has been asked for.
struct WebRun {
    explicit WebRun(const std::string& pageOrigin)
        : origin(pageOrigin), http(pageOrigin),
          opener(log), platform{http, calendar, opener, random, log, push, shaper, pictures, files},
          conf(http.get(pageOrigin + "/app/sabora.conf")) {}

    // False, with the reason shown in the page, when the settings are wrong.
    bool start() {
        Settings settings;
        if (auto error = readSettings(origin, *conf, settings)) {
            log.write(*error);
            page::fail(*error);
            return false;
        }
        conf.reset();
        app = std::make_unique<App>(platform, std::move(settings), buildScreen);
        host = std::make_unique<WebHost>(*app, elements, &shaper);
        return true;
    }

    std::string origin;
    ConsoleLog log;
    FetchHttp http;
    BrowserCalendar calendar;
    BrowserOpener opener;
    StdRandom random;
    BrowserPushClient push;
    RememberingShaper shaper; // the page is given the logical text of what the app shaped
    WebPictureDecoder pictures;
    BrowserFiles files;
    Platform platform;
    std::unique_ptr<HttpRequest> conf;
    std::unique_ptr<App> app;
    page::PageElements elements;
    std::unique_ptr<WebHost> host;
    double lastMs = 0;
};

void runFrame(void* arg) {
    auto& run = *static_cast<WebRun*>(arg);
    const double now = emscripten_get_now();
    if (!run.host) {
        run.http.poll();
        if (!run.conf->done())
            return;
        if (!run.start()) {
            emscripten_cancel_main_loop();
            return;
        }
        run.lastMs = now;
        run.host->frame(0);
        page::ready();
        return;
    }
    const double seconds = std::clamp((now - run.lastMs) / 1000.0, 0.0, kLongestFrameSeconds);
    run.lastMs = now;
    // The listener subscribed on the start screen: what the page gathered is raised before the
    // frame, the token of a subscription found at start included.
    run.push.poll();
    run.host->frame(seconds);
}

} // namespace
} // namespace sabora::web

using sabora::web::WebRun;

extern "C" {
// The page's input; before the app has started there are no elements to send it.
EMSCRIPTEN_KEEPALIVE void sabora_type(void* run, unsigned generation, int id, const char* text) {
    if (auto& host = static_cast<WebRun*>(run)->host)
        host->type(generation, id, text ? text : "");
}
EMSCRIPTEN_KEEPALIVE void sabora_select(void* run, unsigned generation, int id, int index) {
    if (auto& host = static_cast<WebRun*>(run)->host)
        host->select(generation, id, index);
}
EMSCRIPTEN_KEEPALIVE void sabora_click(void* run, unsigned generation, int id) {
    if (auto& host = static_cast<WebRun*>(run)->host)
        host->click(generation, id);
}
}

int main() {
    // The run lives as long as the page: the frame loop owns it from here on.
    auto run = std::make_unique<WebRun>(sabora::web::page::origin());
    sabora::web::page::attach(run.get());
    emscripten_set_main_loop_arg(sabora::web::runFrame, run.release(), 0, false);
    return 0;
}
