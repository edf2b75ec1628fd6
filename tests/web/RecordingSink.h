#pragma once
// What the mirror sent to the page, one readable line a call.
#include <string>
#include <vector>

#include "hosts/web/Mirror.h"

namespace sabora::web::test {

class RecordingSink final : public ElementSink {
public:
    std::vector<std::string> calls;
    std::vector<std::string> take() { return std::exchange(calls, {}); }

    void reset(std::uint32_t generation, const std::string& screenName) override {
        add("reset " + std::to_string(generation) + " " + screenName);
    }
    void create(int id, WidgetKind kind, int parent, const std::string& name, bool masked,
                bool opaque, bool overlay) override {
        add("create " + std::to_string(id) + " " + std::to_string(static_cast<int>(kind)) + " " +
            std::to_string(parent) + " " + name + (masked ? " masked" : "") +
            (opaque ? " opaque" : "") + (overlay ? " overlay" : ""));
    }
    void frame(int id, const Rect& r, int order) override {
        add("frame " + std::to_string(id) + " " + num(r.x) + "," + num(r.y) + "," + num(r.w) + "," +
            num(r.h) + " #" + std::to_string(order));
    }
    void style(int id, const TextStyle&) override { add("style " + std::to_string(id)); }
    void text(int id, const std::string& t) override {
        add("text " + std::to_string(id) + " " + t);
    }
    void placeholder(int id, const std::string& t) override {
        add("placeholder " + std::to_string(id) + " " + t);
    }
    void describe(int id, const Description& d) override {
        add("describe " + std::to_string(id) + " label=" + d.label +
            " autocomplete=" + d.autocomplete + " inputmode=" + d.inputMode +
            (d.link ? " link" : "") + " enter=" + std::to_string(d.enter) +
            (d.column ? " column next=" + std::to_string(d.next) : ""));
    }
    void reading(int id, Reading r) override {
        static const char* kNames[] = {"ltr", "rtl", "as-laid-out"};
        add("reading " + std::to_string(id) + " " + kNames[static_cast<int>(r)]);
    }
    void room(int id, float height) override {
        add("room " + std::to_string(id) + " " + num(height));
    }
    void flows(int id, float gap) override { add("flows " + std::to_string(id) + " " + num(gap)); }
    void shown(int id, bool s) override { add("shown " + std::to_string(id) + " " + num(s)); }
    void enabled(int id, bool e) override { add("enabled " + std::to_string(id) + " " + num(e)); }
    void focus(int id) override { add("focus " + std::to_string(id)); }
    void options(int id, const std::vector<std::string>& o) override {
        std::string joined;
        for (const auto& option : o)
            joined += "[" + option + "]";
        add("options " + std::to_string(id) + " " + joined);
    }
    void selected(int id, int index) override {
        add("selected " + std::to_string(id) + " " + std::to_string(index));
    }
    void picture(int slot, const Picture& p, bool changed, const Rect& r) override {
        add("picture " + std::to_string(slot) + " " + std::to_string(p.width) + "x" +
            std::to_string(p.height) + (changed ? " changed" : "") + " at " + num(r.x) + "," +
            num(r.y));
    }
    void picturesEnd(int count) override { add("picturesEnd " + std::to_string(count)); }
    void shapes(int id, float w, float h, const std::string& encoded) override {
        add("shapes " + std::to_string(id) + " " + num(w) + "x" + num(h) + " " + encoded);
    }

private:
    static std::string num(double v) {
        std::string s = std::to_string(v);
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.')
            s.pop_back();
        return s;
    }
    void add(std::string line) { calls.push_back(std::move(line)); }
};

} // namespace sabora::web::test
