#pragma once
// Helpers shared by the student screen suites: a student who has chosen a teacher, on the
// screen under test, and the exchanges it sends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TestApp.h"

namespace sabora::test {

inline constexpr const char* kChosenTeacher = "Teacher_Alpha";

class StudentScreenTest : public ::testing::Test {
protected:
    // Opens the screen as its hub button would, with a teacher chosen on the student home.
    void open(int screen, const std::string& teacher = kChosenTeacher) {
        t.app.user().ChoosenTeacherName = teacher;
        t.openScreen(screen);
    }
    // Answers the request and runs the frames in which its task takes its step.
    void answer(RecordedRequest& request, const std::string& text) {
        request.reply(text);
        t.frames(2);
    }
    void answerLast(const std::string& text) { answer(t.fake.http.last(), text); }
    void failLast() {
        t.fake.http.last().failHttp(500);
        t.frames(2);
    }
    // The requests sent to the endpoint, in order (the start screen's probe is not one).
    std::vector<RecordedRequest*> sent(const std::string& endpoint) {
        return t.fake.http.to(endpoint);
    }
    std::vector<std::string>& opened() { return t.fake.opener.opened; }
    std::vector<std::string>& logged() { return t.fake.log.lines; }
    std::string text(const std::string& label) { return t.widget<Label>(label).text; }
    std::vector<std::string>& options(const std::string& dropdown) {
        return t.widget<Dropdown>(dropdown).options;
    }

    TestApp t;
};

// The request's address, method and field names in order, checked against the endpoint.
inline void expectPost(const TestApp& t, const RecordedRequest& request,
                       const std::string& endpoint, const std::vector<std::string>& fields) {
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.address, t.app.settings().ServerBaseAddress() + "/" + endpoint);
    EXPECT_EQ(request.fieldNames(), fields);
}

} // namespace sabora::test
