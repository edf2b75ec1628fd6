#pragma once
// The whole platform for tests: fake HTTP, a settable date, recorded addresses and log lines,
// scripted random numbers, push events raised by the test, and a marker shaper that shows
// which texts were shaped ("shaped(" + text + ")").
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "app/platform/Platform.h"
#include "tests/support/FakeHttp.h"

namespace sabora::test {

class FakeCalendar : public Calendar {
public:
    Date date{23, 12, 2026};
    Date today() const override { return date; }
    std::string shortDate(const Date& d) const override;
};

class FakeOpener : public ExternalOpener {
public:
    std::vector<std::string> opened;
    bool refuses = false; // true: every address is refused, as a host refuses a scheme
    std::vector<std::string> refused;
    bool open(const std::string& address) override {
        (refuses ? refused : opened).push_back(address);
        return !refuses;
    }
};

class FakeRandom : public Random {
public:
    std::deque<int> next; // given out in order; the low end of the range when empty
    std::vector<std::pair<int, int>> ranges;
    int between(int low, int high) override;
};

class FakeLog : public DebugLog {
public:
    std::vector<std::string> lines;
    void write(std::string_view line) override { lines.emplace_back(line); }
    bool contains(std::string_view text) const;
};

class FakePush : public PushClient {
public:
    std::vector<TokenHandler> tokenHandlers;
    std::vector<MessageHandler> messageHandlers;
    void onTokenReceived(TokenHandler h) override { tokenHandlers.push_back(std::move(h)); }
    void onMessageReceived(MessageHandler h) override { messageHandlers.push_back(std::move(h)); }
    void raiseToken(const std::string& token);
    void raiseMessage(const std::string& sender);

    // A host that can subscribe, as the test sets it: what it offers, the keys it was asked
    // to subscribe with, and how that goes (Waiting until the test says otherwise).
    PushOffer offered = PushOffer::Unsupported;
    std::vector<std::string> subscribedWith;
    PushProgress answer{PushProgress::State::Waiting, {}};
    PushOffer offer() const override { return offered; }
    void subscribe(const std::string& serverKey) override { subscribedWith.push_back(serverKey); }
    PushProgress progress() const override { return answer; }
    // The subscription the host reports, until the app ends it.
    std::string endpoint;
    int unsubscribed = 0;
    std::string subscribedEndpoint() const override { return endpoint; }
    void unsubscribe() override {
        ++unsubscribed;
        endpoint.clear();
    }
};

class MarkerShaper : public ArabicShaper {
public:
    std::string shape(std::string_view text, bool showDiacritics, bool hinduDigits) const override;
};

// Base64 through a tiny decoder of our own; "pictures" are "WxH" texts.
class FakePictures : public PictureCodec {
public:
    std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text) const override;
    bool decodeImage(const std::vector<std::uint8_t>& bytes, Picture& into) const override;
};

// The user's files as the test sets them: whether the host has them, what was saved, what
// the picks asked for, and the outcome the next taken() hands over (Waiting until the test
// sets another).
class FakeFiles : public UserFiles {
public:
    bool has = true;
    struct Saved {
        std::string name, mediaType, text;
    };
    std::vector<Saved> saved;
    bool saves = true; // false: save fails, as a host that could not hand the file over
    struct Pick {
        std::string accept;
        std::size_t maxBytes;
    };
    std::vector<Pick> picks;
    PickedFile next;

    bool available() const override { return has; }
    bool save(const std::string& name, const std::string& type, const std::string& text) override {
        if (saves)
            saved.push_back({name, type, text});
        return saves;
    }
    void pick(const std::string& accept, std::size_t maxBytes) override {
        picks.push_back({accept, maxBytes});
        next = {PickedFile::State::Waiting, {}, {}};
    }
    PickedFile taken() override {
        if (next.state == PickedFile::State::Waiting)
            return next;
        return std::exchange(next, {});
    }
};

struct FakePlatform {
    FakeHttp http;
    FakeCalendar calendar;
    FakeOpener opener;
    FakeRandom random;
    FakeLog log;
    FakePush push;
    MarkerShaper shaper;
    FakePictures pictures;
    FakeFiles files;
    Platform platform{http, calendar, opener, random, log, push, shaper, pictures, files};
};

} // namespace sabora::test
