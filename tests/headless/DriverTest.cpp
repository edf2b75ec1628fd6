/*
 * Feeds single command lines to the Driver inside the test process and checks both its answers and
 * the state of the app behind it. The app runs over a fake platform, so a test answers HTTP
 * requests by hand and time passes only as frames are run. FakeHost links the driver to those
 * fakes, and each test gets a new app, host and driver. Most answers are compared as text, while
 * the JSON ones are parsed first unless their exact spelling matters.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/Screens.h"
#include "hosts/shared/Driver.h"
#include "tests/support/TestApp.h"

namespace sabora {
namespace {

using Json = nlohmann::json;

// The driver over the fake platform: frames run on the scripted clock.
class FakeHost : public DriverHost {
public:
    explicit FakeHost(test::TestApp& t) : m_t(t) {}
    void runFrame(double seconds) override { m_t.app.frame(seconds); }
    // Copies the lines and then empties the fake's list, which is what makes a second `log` report
    // only newer lines. takeOpened works the same way for `show`.
    std::vector<std::string> takeLogLines() override {
        auto lines = m_t.fake.log.lines;
        m_t.fake.log.lines.clear();
        return lines;
    }
    std::vector<std::string> takeOpened() override {
        auto opened = m_t.fake.opener.opened;
        m_t.fake.opener.opened.clear();
        return opened;
    }
    // Pictures and shapes are whatever a test has put in the public members below. Unlike the take
    // functions this clears nothing, so each `show` repeats them until the test changes them.
    std::vector<DrawnPicture> lastDrawn() const override { return drawn; }
    std::vector<Shape> lastShapes() const override { return shapes; }
    void raisePushToken(const std::string& token) override { m_t.fake.push.raiseToken(token); }
    void raisePushMessage(const std::string& s) override { m_t.fake.push.raiseMessage(s); }
    void setDate(const Date& date) override { m_t.fake.calendar.date = date; }
    std::vector<DrawnPicture> drawn;
    std::vector<Shape> shapes;

private:
    test::TestApp& m_t;
};

class DriverTest : public ::testing::Test {
protected:
    // The order of these three matters: the host keeps a reference to t, and the driver is built
    // from t.app and the host, so t must be constructed first and destroyed last.
    test::TestApp t;
    FakeHost host{t};
    Driver driver{t.app, host};

    std::string run(std::string_view line) { return driver.execute(line).value_or("<none>"); }
    Json show() { return Json::parse(run("show")); }
};

TEST_F(DriverTest, WalksFromTheStartScreenToLoginAndBack) {
    EXPECT_EQ(run("frames 1"), "ok");
    // The first frame has sent the start screen's probe, which is the last request here. It has to
    // be answered before `settle`, which would otherwise give up, and the Login button is enabled
    // only afterwards.
    t.fake.http.last().reply("ok");
    EXPECT_EQ(run("settle"), "ok");
    Json start = show();
    EXPECT_EQ(start["screen"], 0);
    EXPECT_EQ(start["name"], "StartScreen");
    EXPECT_EQ(start["widgets"]["MainMenu_Manager.LoginX"]["interactable"], true);
    EXPECT_EQ(run("click MainMenu_Manager.LoginX"), "ok");
    EXPECT_EQ(run("frames 2"), "ok");
    EXPECT_EQ(show()["name"], "LoginScreen");
    EXPECT_EQ(run("click back"), "ok");
    EXPECT_EQ(run("frames 2"), "ok");
    EXPECT_EQ(show()["screen"], 0);
}

TEST_F(DriverTest, AnswersEveryBadLineWithAReasonAndGoesOn) {
    // No frame has run yet, so the start screen is still in its first state. Some entries are well
    // formed but have impossible values: 31 February, a frame count too large for 64 bits, and
    // "nan", which a plain "less than zero" check would let through.
    const char* bad[] = {
        "fly away",
        "click",
        "click nobody",
        "click MainMenu_Manager.LoginX", // not interactable before the probe
        "click StartScreen.Welcome",     // a label
        "type nobody text",
        "select MainMenu_Manager.LoginX 0",
        "frames -1",
        "frames many",
        "frames 99999999999999999999",
        "wait -2",
        "wait soon",
        "wait nan",
        "date 31-02-2026",
        "date tomorrow",
        "push",
        "push later x",
        "shot out.png",              // only the window host takes screenshots
        "click LoginOrRegister.Fix", // hidden: its controller clicks it
    };
    for (const char* line : bad) {
        const std::string answer = run(line);
        EXPECT_TRUE(answer.starts_with("! ")) << line << " -> " << answer;
    }
    // The same driver took all the refused lines, so this shows that they did not stop it.
    EXPECT_EQ(run("frames 1"), "ok");
}

TEST_F(DriverTest, BlankLinesAndCommentsGetNoAnswer) {
    EXPECT_FALSE(driver.execute(""));
    EXPECT_FALSE(driver.execute("   "));
    EXPECT_FALSE(driver.execute("# a comment"));
    // A lone carriage return is what remains of a blank line with CRLF endings once it is split at
    // the newline.
    EXPECT_FALSE(driver.execute("\r"));
}

TEST_F(DriverTest, TypeKeepsTheRestOfTheLineExactly) {
    t.openScreen(LoginScreen);
    auto* field = t.app.screen().find<TextField>("register.Name");
    if (!field) { // the login screen's fields are named by its controller
        // Takes the first unmasked text field, whatever its name, so the test does not depend on
        // how the controller names it.
        for (Widget* w : t.app.screen().widgets())
            if (auto* f = dynamic_cast<TextField*>(w); f && !f->masked) {
                field = f;
                break;
            }
    }
    if (!field)
        GTEST_SKIP() << "no plain text field on the login screen yet";
    const std::string name = field->name();
    // Exactly one blank separates the name from the text. Of the three blanks here the first is
    // the separator, so two remain in front, and the trailing blank is kept as well.
    EXPECT_EQ(run("type " + name + "   two  blanks "), "ok");
    EXPECT_EQ(field->text, "  two  blanks ");
    // With nothing after the separator, or with no separator at all, the command empties the field
    // instead of being refused.
    EXPECT_EQ(run("type " + name + " "), "ok");
    EXPECT_EQ(field->text, "");
    EXPECT_EQ(run("type " + name), "ok");
    EXPECT_EQ(field->text, "");
}

TEST_F(DriverTest, ShowPrintsKindsAndLeavesOutKeysThatDoNotApply) {
    Json j = show();
    const Json& label = j["widgets"]["StartScreen.Welcome"];
    EXPECT_EQ(label["kind"], "label");
    // A key that has no meaning for a kind is absent, not false. The button below has the key with
    // the value false, and empty lists such as "opened" are still printed.
    EXPECT_FALSE(label.contains("interactable"));
    EXPECT_FALSE(label.contains("options"));
    const Json& button = j["widgets"]["MainMenu_Manager.LoginX"];
    EXPECT_EQ(button["kind"], "button");
    EXPECT_EQ(button["interactable"], false);
    EXPECT_EQ(j["opened"], Json::array());
    EXPECT_EQ(j["drawn"], Json::array());
}

TEST_F(DriverTest, MaskedFieldsArePrintedMasked) {
    auto& secret = t.app.screen().add<TextField>(nullptr, "test.secret");
    secret.masked = true;
    secret.text = "hunter22";
    const std::string line = run("show");
    // Searches the whole raw line, so the text would be caught under any key, not just in the
    // field's own entry. The mask keeps the length: eight characters give eight stars.
    EXPECT_EQ(line.find("hunter22"), std::string::npos);
    EXPECT_EQ(Json::parse(line)["widgets"]["test.secret"]["text"], "********");
}

TEST_F(DriverTest, SelectPicksByIndexAndFiresTheBinding) {
    auto& list =
        t.app.screen().add<Dropdown>(nullptr, "test.list", std::vector<std::string>{"a", "b", "c"});
    int changes = 0;
    list.on_change.push_back([&] { ++changes; });
    EXPECT_EQ(run("select test.list 2"), "ok");
    EXPECT_EQ(list.selected, 2);
    EXPECT_EQ(changes, 1);
    // Indexes count from zero, so with three options 2 is the last and 3 is out of range. The
    // refused command leaves the selection at 2.
    EXPECT_TRUE(run("select test.list 3").starts_with("!"));
    EXPECT_EQ(Json::parse(run("show"))["widgets"]["test.list"]["selected"], 2);
}

TEST_F(DriverTest, WaitRunsFramesOfFrameTimeOnly) {
    run("frames 1");
    t.fake.http.last().failTransport();
    const auto start = t.app.clock().frame;
    EXPECT_EQ(run("wait 3"), "ok");
    // Frames run at 60 per second, so 3 s makes 180. A wait of 0 adds none, and 0.01 s, less than
    // one frame, is rounded up to one, giving 181.
    EXPECT_EQ(t.app.clock().frame - start, 180u);
    EXPECT_EQ(run("wait 0"), "ok");
    EXPECT_EQ(run("wait 0.01"), "ok");
    EXPECT_EQ(t.app.clock().frame - start, 181u);
}

TEST_F(DriverTest, SettleGivesUpAfterSixtySecondsOfFrameTime) {
    EXPECT_EQ(run("frames 1"), "ok"); // a probe nobody answers
    // The sixty seconds are counted in frame time, so the test does not have to sit through a real
    // minute.
    EXPECT_TRUE(run("settle").starts_with("! "));
}

TEST_F(DriverTest, LogPushDateAndOpened) {
    EXPECT_EQ(run("push token abc"), "ok");
    EXPECT_EQ(run("push message school@example"), "ok");
    EXPECT_EQ(Json::parse(run("log"))["log"],
              Json::parse(R"(["Received Registration Token :abc",)"
                          R"("Received a new Message from :school@example"])"));
    EXPECT_EQ(Json::parse(run("log"))["log"], Json::array()) << "only lines since the last log";
    EXPECT_EQ(run("date 05-03-2019"), "ok");
    // The command's date is day, month, year: 05-03-2019 is 5 March.
    EXPECT_EQ(t.fake.calendar.date, (Date{5, 3, 2019}));

    t.openScreen(StudentHomeScreen);
    // The hub buttons show once a linked teacher is picked.
    t.widget<Panel>("ManageStudentAccount.ChooseOperationPanel").set_shown(true);
    run("click ManageStudentAccount.CheckSchedule");
    Json j = show();
    // No teacher has been chosen in this test, so the parameter at the end of the address is
    // empty.
    EXPECT_EQ(j["opened"], Json::array({t.app.settings().ScheduleImageAddress() + "?teacher="}));
    EXPECT_EQ(show()["opened"], Json::array()) << "only what was opened since the last show";
}

TEST_F(DriverTest, DrawnListsTheLastPass) {
    host.drawn = {{{280, 20, 440, 440}, 800, 400}};
    const std::string line = run("show");
    // Compared as text because parsed JSON would treat 280 and 280.0 as equal. Whole numbers must
    // print without a decimal point, while 280.5 below keeps its fraction.
    EXPECT_NE(line.find(R"("drawn":[{"x":280,"y":20,"w":440,"h":440,"picture_w":800,)"
                        R"("picture_h":400}])"),
              std::string::npos)
        << line;
    host.drawn = {{{280.5f, 20, 440, 440}, 1, 1}};
    EXPECT_EQ(show()["drawn"][0]["x"], 280.5);
}

TEST_F(DriverTest, DrawnListsChartShapesAfterThePicturesEachWithItsKind) {
    host.drawn = {{{280, 20, 440, 440}, 800, 400}};
    // The colours cover both spellings: three bytes such as 3B 82 F6 print as "#3b82f6", and a
    // fourth byte for opacity adds two digits, as in "#ea580c80". The quotes inside the text check
    // that it is escaped.
    host.shapes = {FilledRect{{10, 20, 30.5f, 40}, {0x3B, 0x82, 0xF6}},
                   Line{{1, 2}, {3, 4}, 2.5f, {0xEA, 0x58, 0x0C, 0x80}},
                   TextAt{{50, 60}, "Quiz \"1\"", 16, {0, 0, 0}, TextAt::Align::End}};
    const std::string line = run("show");
    EXPECT_NE(line.find(R"("drawn":[{"x":280,"y":20,"w":440,"h":440,"picture_w":800,)"
                        R"("picture_h":400},)"
                        R"({"kind":"rect","x":10,"y":20,"w":30.5,"h":40,"colour":"#3b82f6"},)"
                        R"({"kind":"line","x1":1,"y1":2,"x2":3,"y2":4,"width":2.5,)"
                        R"("colour":"#ea580c80"},)"
                        R"({"kind":"text","x":50,"y":60,"text":"Quiz \"1\"","size":16,)"
                        R"("align":"end","colour":"#000000"}])"),
              std::string::npos)
        << line;
}

TEST_F(DriverTest, AChartIsShownWithItsKindAndItsWords) {
    t.app.user().ChoosenTeacherName = "Teacher_Alpha";
    t.openScreen(AllMarksScreen);
    const Json chart = show()["widgets"]["All_Marks.MarksChart"];
    EXPECT_EQ(chart["kind"], "chart");
    EXPECT_EQ(chart["visible"], true);
    EXPECT_EQ(chart["text"], "No marks yet.");
    EXPECT_FALSE(chart.contains("interactable"));
    // The full answer is compared here, so the wording of the reason is part of what the test
    // fixes.
    EXPECT_EQ(run("click All_Marks.MarksChart"), "! \"All_Marks.MarksChart\" is not a button");
}

TEST_F(DriverTest, QuitEndsTheRun) {
    EXPECT_EQ(run("quit"), "ok");
    // Quitting only raises a flag and is still answered; whoever feeds the driver must check it
    // and stop.
    EXPECT_TRUE(driver.quitRequested());
}

TEST_F(DriverTest, TextThatIsNotUtf8IsPrintedNotDropped) {
    // The literal is split because "b" is a hexadecimal digit: written together, "\xfeb" would be
    // read as one escape.
    t.app.screen().add<Label>(nullptr, "test.bytes",
                              std::string("a\xff\xfe"
                                          "b"));
    const std::string text = Json::parse(run("show"))["widgets"]["test.bytes"]["text"];
    EXPECT_TRUE(text.starts_with("a")) << text;
    EXPECT_TRUE(text.ends_with("b")) << text;
    EXPECT_GT(text.size(), 2u) << "the bad bytes are replaced, not dropped";
}

} // namespace
} // namespace sabora
