#include "hosts/web/Page.h"

#include <emscripten.h>

// clang-format off
EM_JS(void, js_attach, (void* host), { SaboraPage.attach(host); });
EM_JS(void, js_reset, (unsigned generation, const char* name),
      { SaboraPage.reset(generation, UTF8ToString(name)); });
EM_JS(void, js_create, (int id, int kind, int parent, const char* name, int masked, int opaque,
                        int overlay),
      { SaboraPage.create(id, kind, parent, UTF8ToString(name), masked, opaque, overlay); });
EM_JS(void, js_frame, (int id, double x, double y, double w, double h, int order),
      { SaboraPage.frame(id, x, y, w, h, order); });
EM_JS(void, js_style, (int id, int align, double size, int bold),
      { SaboraPage.style(id, align, size, bold); });
EM_JS(void, js_text, (int id, const char* text), { SaboraPage.text(id, UTF8ToString(text)); });
EM_JS(void, js_placeholder, (int id, const char* text),
      { SaboraPage.placeholder(id, UTF8ToString(text)); });
EM_JS(void, js_describe, (int id, const char* label, const char* autocomplete,
                          const char* inputMode, int link, int enter, int column, int next),
      { SaboraPage.describe(id, UTF8ToString(label), UTF8ToString(autocomplete),
                            UTF8ToString(inputMode), link, enter, column, next); });
EM_JS(void, js_reading, (int id, int reading), { SaboraPage.reading(id, reading); });
EM_JS(void, js_room, (int id, double height), { SaboraPage.room(id, height); });
EM_JS(void, js_flows, (int id, double gap), { SaboraPage.flows(id, gap); });
EM_JS(void, js_shown, (int id, int shown), { SaboraPage.shown(id, shown); });
EM_JS(void, js_enabled, (int id, int enabled), { SaboraPage.enabled(id, enabled); });
EM_JS(void, js_focus, (int id), { SaboraPage.focus(id); });
EM_JS(void, js_options, (int id, const char* joined, int count),
      { SaboraPage.options(id, UTF8ToString(joined), count); });
EM_JS(void, js_selected, (int id, int index), { SaboraPage.selected(id, index); });
EM_JS(void, js_picture, (int slot, const void* pixels, int width, int height, int changed,
                         double x, double y, double w, double h),
      { SaboraPage.picture(slot, pixels, width, height, changed, x, y, w, h); });
EM_JS(void, js_pictures_end, (int count), { SaboraPage.picturesEnd(count); });
EM_JS(void, js_shapes, (int id, double width, double height, const char* encoded),
      { SaboraPage.shapes(id, width, height, UTF8ToString(encoded)); });
EM_JS(void, js_ready, (), { SaboraPage.ready(); });
EM_JS(void, js_fail, (const char* reason), { SaboraPage.fail(UTF8ToString(reason)); });
EM_JS(void, js_origin, (char* out, int size), { stringToUTF8(location.origin, out, size); });
EM_JS(int, js_today, (), {
    const d = new Date();
    return d.getFullYear() * 10000 + (d.getMonth() + 1) * 100 + d.getDate();
});
EM_JS(void, js_short_date, (int year, int month, int day, char* out, int size), {
    const d = new Date(2000, month - 1, day);
    d.setFullYear(year);
    stringToUTF8(d.toLocaleDateString(undefined, {year: 'numeric', month: '2-digit', day: '2-digit'}),
                 out, size);
});
EM_JS(void, js_log, (const char* line), { console.log(UTF8ToString(line)); });
EM_JS(void, js_open, (const char* address, int newTab), {
    const a = UTF8ToString(address);
    if (newTab)
        window.open(a, '_blank', 'noopener,noreferrer');
    else
        window.location.href = a;
});
// clang-format on

namespace sabora::web::page {

void attach(void* host) {
    js_attach(host);
}
void PageElements::reset(std::uint32_t generation, const std::string& screenName) {
    js_reset(generation, screenName.c_str());
}
void PageElements::create(int id, WidgetKind kind, int parent, const std::string& name, bool masked,
                          bool opaque, bool overlay) {
    js_create(id, static_cast<int>(kind), parent, name.c_str(), masked, opaque, overlay);
}
void PageElements::frame(int id, const Rect& where, int order) {
    js_frame(id, where.x, where.y, where.w, where.h, order);
}
void PageElements::style(int id, const TextStyle& style) {
    js_style(id, static_cast<int>(style.align), style.size, style.bold);
}
void PageElements::text(int id, const std::string& text) {
    js_text(id, text.c_str());
}
void PageElements::placeholder(int id, const std::string& text) {
    js_placeholder(id, text.c_str());
}
void PageElements::describe(int id, const Description& d) {
    js_describe(id, d.label.c_str(), d.autocomplete.c_str(), d.inputMode.c_str(), d.link, d.enter,
                d.column, d.next);
}
void PageElements::reading(int id, Reading reading) {
    js_reading(id, static_cast<int>(reading));
}
void PageElements::room(int id, float height) {
    js_room(id, height);
}
void PageElements::flows(int id, float gap) {
    js_flows(id, gap);
}
void PageElements::shown(int id, bool shown) {
    js_shown(id, shown);
}
void PageElements::enabled(int id, bool enabled) {
    js_enabled(id, enabled);
}
void PageElements::focus(int id) {
    js_focus(id);
}
void PageElements::options(int id, const std::vector<std::string>& options) {
    // Joined on the unit separator, which no option text holds; the count keeps empty ones.
    std::string joined;
    for (std::size_t i = 0; i < options.size(); ++i) {
        if (i > 0)
            joined += '\x1f';
        joined += options[i];
    }
    js_options(id, joined.c_str(), static_cast<int>(options.size()));
}
void PageElements::selected(int id, int index) {
    js_selected(id, index);
}
void PageElements::picture(int slot, const Picture& picture, bool changed, const Rect& where) {
    js_picture(slot, picture.rgba.data(), picture.width, picture.height, changed, where.x, where.y,
               where.w, where.h);
}
void PageElements::picturesEnd(int count) {
    js_pictures_end(count);
}
void PageElements::shapes(int id, float width, float height, const std::string& encoded) {
    js_shapes(id, width, height, encoded.c_str());
}
void ready() {
    js_ready();
}
void fail(const std::string& reason) {
    js_fail(reason.c_str());
}

std::string origin() {
    char text[512] = {};
    js_origin(text, sizeof text);
    return text;
}
int todayYmd() {
    return js_today();
}
std::string shortDate(int year, int month, int day) {
    char text[64] = {};
    js_short_date(year, month, day, text, sizeof text);
    return text;
}
void consoleLog(const std::string& line) {
    js_log(line.c_str());
}
void openAddress(const std::string& address, bool newTab) {
    js_open(address.c_str(), newTab);
}

} // namespace sabora::web::page
