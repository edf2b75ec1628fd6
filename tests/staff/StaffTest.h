#pragma once
// Helpers shared by the staff suites: a signed-in staff member on one screen of the fake
// platform.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/TestApp.h"

namespace sabora::test {

inline constexpr std::int32_t kStaffId = 9001;
// Frames of a 1 s and a 2 s notice at 60 frames a second.
inline constexpr int kFramesOf1s = 60;
inline constexpr int kFramesOf2s = 120;

using Fields = std::vector<std::pair<std::string, std::string>>;

inline Fields fieldsOf(const RecordedRequest& request) {
    Fields fields;
    for (const auto& f : request.fields)
        fields.emplace_back(f.name, f.value);
    return fields;
}

// Replies that no screen may crash on, each read where a short text is expected.
inline std::vector<std::string> hostileReplies() {
    return {"",
            "%",
            "%%%%",
            "@@@@",
            "StudentA",
            std::string(200000, '%'),
            std::string(200000, 'x'),
            std::string("Name\0with\0nul%1\0", 16),
            "\xff\xfe\x80%\xc3",
            "ERROR\r\n"};
}

// An id check that confirmed nothing, and the notice that must say why: a lost connection, an
// ended session, or any other refusal.
struct IdCheckFailure {
    int status; // 0: the connection failed
    const char* notice;
    const char* logged;
};

inline std::vector<IdCheckFailure> idCheckFailures() {
    return {
        {0, "Connection problem:\nthe id was not checked.", "Timeout was reached"},
        {500, "The server refused this:\nthe id was not checked.", "HTTP 500"},
        {503, "The server refused this:\nthe id was not checked.", "HTTP 503"},
        {401, "Your session has ended:\nthe id was not checked. Log in again.", "HTTP 401"},
    };
}

// A save that stored nothing, and the notice that must say why: a lost connection, or the
// server's refusal (a 400's short sentence, an ended session, any other status).
struct NotSavedCase {
    const char* what;
    void (*fail)(RecordedRequest&);
    const char* notice;
    const char* logged;
};

inline std::vector<NotSavedCase> notSavedCases() {
    return {
        {"transport", [](RecordedRequest& r) { r.failTransport("Connection reset by peer"); },
         "Connection problem:\nnothing was saved.", "Connection reset by peer"},
        {"400 with its reason",
         [](RecordedRequest& r) {
             r.body = "The new value is longer than 100 characters.";
             r.failHttp(400, "Bad Request");
         },
         "Refused: nothing was saved.\nThe new value is longer than 100 characters.",
         "HTTP 400 Bad Request"},
        {"400 without a reason phrase",
         [](RecordedRequest& r) {
             r.body = "Field ID is not a number.";
             r.failHttp(400);
         },
         "Refused: nothing was saved.\nField ID is not a number.", "HTTP 400"},
        {"400 with a page for a text",
         [](RecordedRequest& r) {
             r.body = "<html>" + std::string(400, 'x') + "</html>";
             r.failHttp(400);
         },
         "The server refused this:\nnothing was saved.", "HTTP 400"},
        {"401",
         [](RecordedRequest& r) {
             r.body = "Not signed in.";
             r.failHttp(401, "Unauthorized");
         },
         "Your session has ended:\nnothing was saved. Log in again.", "HTTP 401 Unauthorized"},
        {"403", [](RecordedRequest& r) { r.failHttp(403); },
         "The server refused this:\nnothing was saved.", "HTTP 403"},
        {"413",
         [](RecordedRequest& r) {
             r.body = "Request body too large.";
             r.failHttp(413, "Payload Too Large");
         },
         "The server refused this:\nnothing was saved.", "HTTP 413 Payload Too Large"},
    };
}

class StaffScreen : public ::testing::Test {
protected:
    explicit StaffScreen(int screenNumber) : m_screen(screenNumber) {}
    void SetUp() override {
        t.app.user().id = kStaffId;
        t.app.user().state = "a";
        t.openScreen(m_screen);
    }

    bool shown(const std::string& name) { return t.widget<Widget>(name).shown(); }
    std::string& text(const std::string& label) { return t.widget<Label>(label).text; }
    TextField& field(const std::string& name) { return t.widget<TextField>(name); }
    Dropdown& dropdown(const std::string& name) { return t.widget<Dropdown>(name); }
    // Answers a request sent by a handler: its task reads the reply in the second frame, the
    // first being the one of the click.
    void answer(RecordedRequest& request, const std::string& reply) {
        request.reply(reply);
        t.frames(2);
    }
    // Marks the copy of the screen on view, so that a reload shows.
    void markCopy(const std::string& field) { t.widget<TextField>(field).placeholder = "old"; }
    bool sameCopy(const std::string& field) {
        return t.widget<TextField>(field).placeholder == "old";
    }

    TestApp t;

private:
    int m_screen;
};

} // namespace sabora::test
