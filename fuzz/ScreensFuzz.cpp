// Every screen under fuzzed input: any screen opened with any user context, every request
// answered with fuzzed text, a transport failure or an HTTP error, and fuzzed taps, typing and
// selections on whatever is on screen, across the screens they lead to. A screen added later
// is covered without a change here. A task that ends with an error counts as a crash: no reply
// may break a screen.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/Screens.h"
#include "tests/support/TestApp.h"

namespace sabora {
namespace {

test::RecordedRequest* oldestOpen(test::FakeHttp& http) {
    for (std::size_t i = 0; i < http.count(); ++i) {
        test::RecordedRequest& r = http.at(i);
        if (!r.done && !r.released)
            return &r;
    }
    return nullptr;
}

// The widgets of one kind a user could reach now: shown, and taking input.
template <class W> std::vector<W*> reachable(App& app) {
    std::vector<W*> out;
    for (Widget* w : app.screen().widgets())
        if (auto* typed = dynamic_cast<W*>(w); typed && typed->visible() && typed->interactable)
            out.push_back(typed);
    return out;
}

template <class W> W* pick(FuzzedDataProvider& in, App& app) {
    const auto all = reachable<W>(app);
    if (all.empty())
        return nullptr;
    return all[in.ConsumeIntegralInRange<std::size_t>(0, all.size() - 1)];
}

void setUser(FuzzedDataProvider& in, UserContext& user) {
    user.id = in.ConsumeIntegral<std::int32_t>();
    const char* kinds[] = {"s", "a", ""};
    user.state = kinds[in.ConsumeIntegralInRange(0, 2)];
    user.Name = in.ConsumeRandomLengthString(40);
    user.Phone_Number = in.ConsumeRandomLengthString(20);
    user.Center = in.ConsumeRandomLengthString(20);
    user.ChoosenTeacherName = in.ConsumeBool() ? "Teacher_Alpha" : in.ConsumeRandomLengthString(30);
}

void act(FuzzedDataProvider& in, test::TestApp& t) {
    switch (in.ConsumeIntegralInRange(0, 8)) {
    case 0:
    case 1:
        if (auto* r = oldestOpen(t.fake.http))
            r->reply(in.ConsumeRandomLengthString(2048));
        break;
    case 2:
        if (auto* r = oldestOpen(t.fake.http))
            in.ConsumeBool() ? r->failTransport(in.ConsumeRandomLengthString(40))
                             : r->failHttp(in.ConsumeIntegralInRange(400, 599));
        break;
    case 3:
    case 4:
        if (auto* b = pick<Button>(in, t.app))
            b->click();
        break;
    case 5:
        if (auto* f = pick<TextField>(in, t.app))
            f->user_type(in.ConsumeRandomLengthString(120));
        break;
    case 6:
        if (auto* d = pick<Dropdown>(in, t.app); d && !d->options.empty())
            d->user_select(
                in.ConsumeIntegralInRange<int>(0, static_cast<int>(d->options.size()) - 1));
        break;
    case 7:
        t.frames(1, in.ConsumeIntegralInRange(1, 300) / 60.0);
        break;
    case 8:
        in.ConsumeBool() ? t.fake.push.raiseMessage(in.ConsumeRandomLengthString(20))
                         : t.fake.push.raiseToken(in.ConsumeRandomLengthString(20));
        break;
    }
}

void failOnTaskError(const test::TestApp& t) {
    if (t.app.taskFailures() == 0)
        return;
    std::fprintf(stderr, "a task failed; the screen shown at the end is %d; the log:\n",
                 t.screen());
    for (const std::string& line : t.fake.log.lines)
        std::fprintf(stderr, "  %s\n", line.c_str());
    std::abort();
}

} // namespace
} // namespace sabora

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sabora;
    FuzzedDataProvider in(data, size);
    test::TestApp t;
    setUser(in, t.app.user());
    t.openScreen(in.ConsumeIntegralInRange(0, kScreenCount - 1));
    for (int step = 0; step < 48 && in.remaining_bytes() > 0; ++step) {
        act(in, t);
        t.frames(1);
    }
    // Every wait of the run comes to its end.
    t.frames(4, 2.0);
    failOnTaskError(t);
    return 0;
}
