// The headless driver's command lines, on the app over the fake platform; requests the
// commands lead to are answered with fuzzed text between lines.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "hosts/shared/Driver.h"
#include "tests/support/TestApp.h"

namespace sabora {
namespace {

// A host over the fake platform. Frame time costs nothing here, so one input may ask for
// hours of it; past a bound the frames are skipped, to keep the runs short.
class FakeHost final : public DriverHost {
public:
    explicit FakeHost(test::TestApp& t) : m_t(t) {}
    void runFrame(double seconds) override {
        if (++m_frames <= 600)
            m_t.app.frame(seconds);
    }
    std::vector<std::string> takeLogLines() override {
        return std::exchange(m_t.fake.log.lines, {});
    }
    std::vector<std::string> takeOpened() override {
        return std::exchange(m_t.fake.opener.opened, {});
    }
    std::vector<DrawnPicture> lastDrawn() const override { return {}; }
    void raisePushToken(const std::string& token) override { m_t.fake.push.raiseToken(token); }
    void raisePushMessage(const std::string& sender) override {
        m_t.fake.push.raiseMessage(sender);
    }
    void setDate(const Date& date) override { m_t.fake.calendar.date = date; }

private:
    test::TestApp& m_t;
    long m_frames = 0;
};

test::RecordedRequest* oldestOpen(test::FakeHttp& http) {
    for (std::size_t i = 0; i < http.count(); ++i)
        if (!http.at(i).done && !http.at(i).released)
            return &http.at(i);
    return nullptr;
}

} // namespace
} // namespace sabora

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sabora;
    FuzzedDataProvider in(data, size);
    test::TestApp t;
    FakeHost host(t);
    Driver driver(t.app, host);
    for (int n = 0; n < 32 && in.remaining_bytes() > 0 && !driver.quitRequested(); ++n) {
        (void)driver.execute(in.ConsumeRandomLengthString(200));
        if (auto* r = oldestOpen(t.fake.http); r && in.ConsumeBool())
            r->reply(in.ConsumeRandomLengthString(500));
    }
    // No command line and no reply may make a screen's task fail.
    if (t.app.taskFailures() > 0) {
        for (const std::string& line : t.fake.log.lines)
            std::fprintf(stderr, "  %s\n", line.c_str());
        std::abort();
    }
    return 0;
}
