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
