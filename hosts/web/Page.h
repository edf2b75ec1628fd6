#pragma once
// The calls into the page's script (page.js) that build and update the mirrored elements.
// Ids are indices into the screen's widget list; -1 as a parent is the page itself.
#include <cstdint>
#include <string>
#include <vector>

#include "app/Widgets.h"
#include "hosts/web/Mirror.h"

namespace sabora::web::page {

// Hands the host to the page, which passes it back with every input it sends.
void attach(void* host);
// The app has drawn its first frame; tests and the benchmark wait on this.
void ready();
// The app cannot start: the reason, in place of the app.
void fail(const std::string& reason);

class PageElements final : public ElementSink {
public:
    void reset(std::uint32_t generation, const std::string& screenName) override;
    void create(int id, WidgetKind kind, int parent, const std::string& name, bool masked,
                bool opaque, bool overlay) override;
    void frame(int id, const Rect& where, int order) override;
    void style(int id, const TextStyle& style) override;
    void text(int id, const std::string& text) override;
    void placeholder(int id, const std::string& text) override;
    void describe(int id, const Description& description) override;
    void reading(int id, Reading reading) override;
    void room(int id, float height) override;
    void flows(int id, float gap) override;
    void shown(int id, bool shown) override;
    void enabled(int id, bool enabled) override;
    void focus(int id) override;
    void options(int id, const std::vector<std::string>& options) override;
    void selected(int id, int index) override;
    void picture(int slot, const Picture& picture, bool changed, const Rect& where) override;
    void picturesEnd(int count) override;
    void shapes(int id, float width, float height, const std::string& encoded) override;
};

// The page's origin ("http://host:port"), the browser's local date and its short date form.
std::string origin();
int todayYmd(); // year * 10000 + month * 100 + day
std::string shortDate(int year, int month, int day);
void consoleLog(const std::string& line);
// http and https in a new tab, without a handle back to this page; anything else through the
// page's location (the dialler, messages).
void openAddress(const std::string& address, bool newTab);

} // namespace sabora::web::page
