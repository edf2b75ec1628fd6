/*
 * Starts the app as a separate process in headless mode, gives it a whole script at once and
 * checks what it printed. Each command up to `quit` yields one output line, so tests pick answers
 * by their position in the script, counted from zero. The app's addresses are pointed at small
 * servers that live in the test process and send fixed replies. Adding or removing a script
 * command shifts the indexes and the expected line count of that test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "tests/headless/RunSabora.h"
#include "tests/support/LocalServer.h"

namespace sabora {
namespace {

using Json = nlohmann::json;
using test::runSabora;

// A stand-in backend: it answers the probe and the login.
class StubBackend {
public:
    // The reply moves into the setup function, and the handler then takes its own copy, because it
    // goes on answering after the setup has returned.
    explicit StubBackend(std::string loginReply)
        : m_server([reply = std::move(loginReply)](httplib::Server& s, test::Gate&) {
              s.Get("/", [](const httplib::Request&, httplib::Response& res) {
                  res.set_content("ok", "text/plain");
              });
              s.Post("/Verify_Credentials.php",
                     [reply](const httplib::Request&, httplib::Response& res) {
                         res.set_content(reply, "text/plain");
                     });
          }) {}
    // The arguments hold the address of this object's server, so the backend has to stay alive
    // until the run has ended.
    std::vector<std::string> settings() const {
        return {"--headless", "--set", "ProbeAddress=" + m_server.address("/"), "--set",
                "ServerBaseAddress=" + m_server.address("")};
    }

private:
    test::LocalServer m_server;
};

TEST(HeadlessRun, WalksFromTheStartScreenToLoginAndBack) {
    StubBackend backend("");
    const auto run = runSabora(backend.settings(), "settle\nshow\nclick MainMenu_Manager.LoginX\n"
                                                   "frames 2\nshow\nclick back\nframes 2\nshow\n");
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    // An ASSERT, not an EXPECT: the test must end here if answers are missing, since the lines
    // below index into the list.
    ASSERT_EQ(run.lines.size(), 8u) << run.errors;
    EXPECT_EQ(run.lines[0], "ok");
    const Json start = Json::parse(run.lines[1]);
    EXPECT_EQ(start["screen"], 0);
    EXPECT_EQ(start["widgets"]["MainMenu_Manager.LoginX"]["interactable"], true);
    EXPECT_EQ(start["widgets"]["MainMenu_Manager.RegisterX"]["interactable"], true);
    EXPECT_EQ(run.lines[2], "ok");
    EXPECT_EQ(run.lines[3], "ok");
    EXPECT_EQ(Json::parse(run.lines[4])["screen"], 1);
    EXPECT_EQ(Json::parse(run.lines[4])["name"], "LoginScreen");
    EXPECT_EQ(Json::parse(run.lines[7])["screen"], 0);
}

TEST(HeadlessRun, SettleBackOnTheStartScreenWaitsForItsNewProbe) {
    StubBackend backend("");
    // The first `settle` lets the original probe finish, the second covers the login screen, and
    // the third has to wait for the probe sent on coming back.
    const auto run = runSabora(backend.settings(), "settle\nclick MainMenu_Manager.LoginX\n"
                                                   "settle\nclick back\nsettle\nshow\n");
    ASSERT_EQ(run.lines.size(), 6u) << run.errors;
    const Json start = Json::parse(run.lines[5]);
    EXPECT_EQ(start["screen"], 0);
    EXPECT_EQ(start["widgets"]["MainMenu_Manager.LoginX"]["interactable"], true)
        << "settle ended before the fresh start screen's probe was answered";
}

TEST(HeadlessRun, ShowListsTheChartsShapesOfTheMarksScreen) {
    test::LocalServer server([](httplib::Server& s, test::Gate&) {
        const auto text = [&s](const char* path, std::string body) {
            // The body is captured by value because the handler runs long after this helper and
            // its argument are gone.
            s.Post(path, [body](const auto&, auto& res) { res.set_content(body, "text/plain"); });
        };
        s.Get("/", [](const auto&, auto& res) { res.set_content("ok", "text/plain"); });
        text("/Verify_Credentials.php", "8%s%Sara%01000000000%Centre");
        text("/GetTeachers.php", "Teacher_Alpha%");
        // A "$" ends each month and "%" separates its values: four quizzes, then the exam. The
        // first month is 8, 9, 7, 10 and 45, the second is empty, and the third is 6, 9, 8, 9 and
        // 41, which the checks at the end look for.
        text("/Get_All_Marks.php",
             "8%9%7%10%45$%%%%$6%9%8%9%41$%%%%$%%%%$%%%%$%%%%$%%%%$%%%%$%%%%$");
    });
    const std::vector<std::string> settings{"--headless", "--set",
                                            "ProbeAddress=" + server.address("/"), "--set",
                                            "ServerBaseAddress=" + server.address("")};
    // Goes the whole way a student would: log in, confirm the teacher, then open the marks. A
    // `settle` follows each step that waits for the server. The script has fifteen commands, so
    // the closing `show` is answer 14.
    const auto run = runSabora(settings, "settle\nclick MainMenu_Manager.LoginX\nframes 2\n"
                                         "type login.usernameField sara\n"
                                         "type login.pwField s3cret-Pass\nframes 1\n"
                                         "click login.Login\nsettle\n"
                                         "click ManageStudentAccount.ConfirmChoosingTeacher\n"
                                         "settle\nclick ManageStudentAccount.ExistingTeacher\n"
                                         "click ManageStudentAccount.AllMarks\nframes 1\n"
                                         "settle\nshow\n");
    ASSERT_EQ(run.lines.size(), 15u) << run.errors;
    const Json shown = Json::parse(run.lines[14]);
    EXPECT_EQ(shown["screen"], 23);
    EXPECT_EQ(shown["name"], "AllMarksScreen");
    std::map<std::string, int> kinds;
    bool examText = false;
    // Every entry is expected to have a "kind". Pictures are listed without one, so this loop
    // relies on the screen drawing shapes only.
    for (const auto& d : shown["drawn"]) {
        ++kinds[d["kind"].get<std::string>()];
        examText = examText || (d["kind"] == "text" && d["text"] == "41");
    }
    // Lower bounds, so small changes to the chart's layout do not break the test. A kind that was
    // not drawn at all counts as 0 and fails.
    EXPECT_GT(kinds["rect"], 10);
    EXPECT_GT(kinds["line"], 5);
    EXPECT_GT(kinds["text"], 60);
    EXPECT_TRUE(examText) << "the table's cell of the third month's exam";
    EXPECT_NE(shown["widgets"]["All_Marks.Table"]["text"].get<std::string>().find(
                  "3rd Month: quizzes 6, 9, 8, 9; exam 41"),
              std::string::npos);
}

// A login reply and the number of the screen it must lead to.
struct LoginCase {
    std::string reply;
    int opens;
};

class HeadlessLogin : public ::testing::TestWithParam<LoginCase> {};

TEST_P(HeadlessLogin, TypedCredentialsOpenTheScreenOfTheAccountKind) {
    StubBackend backend(GetParam().reply);
    const auto run = runSabora(backend.settings(),
                               "settle\nclick MainMenu_Manager.LoginX\nframes 2\n"
                               "type login.usernameField sara\n"
                               "type login.pwField s3cret-Pass\n"
                               "frames 1\n" // the Login button is enabled by the frame's check
                               "show\nclick login.Login\nsettle\nshow\nlog\n");
    ASSERT_EQ(run.lines.size(), 11u) << run.errors;
    // These are the answers to the plain commands; 6 and 9 are the two `show` results and 10 is
    // the `log`.
    for (int i : {0, 1, 2, 3, 4, 5, 7, 8})
        EXPECT_EQ(run.lines[i], "ok") << i;
    const Json typed = Json::parse(run.lines[6]);
    EXPECT_EQ(typed["widgets"]["login.usernameField"]["text"], "sara");
    // One star for each of the eleven characters of "s3cret-Pass".
    EXPECT_EQ(typed["widgets"]["login.pwField"]["text"], "***********");
    EXPECT_EQ(Json::parse(run.lines[9])["screen"], GetParam().opens);

    // The password never leaves the app in the clear: not on the driver's output, not in the log.
    for (const auto& line : run.lines)
        EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
    // Standard error is a separate stream from the answers, so it needs its own search.
    EXPECT_EQ(run.errors.find("s3cret"), std::string::npos);
}

// The first field of the reply decides the outcome: 8 opens screen 8, the student's home, and 7
// opens screen 4 for staff.
INSTANTIATE_TEST_SUITE_P(Kinds, HeadlessLogin,
                         ::testing::Values(LoginCase{"8%s%Sara%01000000000%Centre", 8},
                                           LoginCase{"7%a%Staff%01000000001%Centre", 4}));

TEST(HeadlessRun, TheMarkSheetsFileControlsAreDrivenBySavedAndPick) {
    // The quoted comma and the CRLF endings would show up any change made to the text between the
    // server's reply and the saved file.
    const std::string csv = "id,name,Quiz1_1\r\n1001,\"Ali, Jr\",8\r\n";
    std::mutex lock;
    std::string uploaded; // the CSV field of the import, as the stand-in got it
    test::LocalServer server([&](httplib::Server& s, test::Gate&) {
        s.Get("/", [](const auto&, auto& res) { res.set_content("ok", "text/plain"); });
        s.Post("/Verify_Credentials.php", [](const auto&, auto& res) {
            res.set_content("7%a%Staff%01000000001%Centre", "text/plain");
        });
        s.Post("/Export_Marks.php",
               [csv](const auto&, auto& res) { res.set_content(csv, "text/plain"); });
        s.Post("/Import_Marks.php", [&](const httplib::Request& req, auto& res) {
            // Handlers run on the server's thread, so the uploaded text is guarded here and again
            // where the test reads it.
            const std::lock_guard held(lock);
            uploaded = req.get_param_value("CSV");
            // Reports one change: mark Quiz1_1 of 1001 goes from 8, as in the exported text, to 9,
            // as in the picked file. The status line checked below counts it.
            res.set_content("Imported%1%1001^Quiz1_1^8^9@", "text/plain");
        });
    });
    // The process id keeps test processes that run side by side from using the same file.
    const std::string file = (std::filesystem::path(::testing::TempDir()) /
                              ("sabora-pick-" + std::to_string(getpid()) + ".csv"))
                                 .string();
    const std::string picked = "id,name,Quiz1_1\r\n1001,Ali,9\r\n";
    // Binary mode keeps the CRLF endings as written, and the temporary stream closes at the end of
    // the statement, so the file is complete before the app starts.
    std::ofstream(file, std::ios::binary) << picked;
    const std::vector<std::string> settings{"--headless", "--set",
                                            "ProbeAddress=" + server.address("/"), "--set",
                                            "ServerBaseAddress=" + server.address("")};
    // `pick` comes twice on purpose. The first has no request to answer and is refused; the second
    // follows the click on ImportMarks, after `saved` has shown that a file is being asked for.
    const auto run = runSabora(settings, "settle\nclick MainMenu_Manager.LoginX\nframes 2\n"
                                         "type login.usernameField staff\n"
                                         "type login.pwField s3cret-Pass\nframes 1\n"
                                         "click login.Login\nsettle\n"
                                         "click MainMenu_Manager.MarkSheet\nsettle\n"
                                         "pick " +
                                             file +
                                             "\n"
                                             "click Mark_Sheet.ExportMarks\nsettle\nsaved\n"
                                             "click Mark_Sheet.ImportMarks\nframes 1\nsaved\n"
                                             "pick " +
                                             file + "\nsettle\nshow\nsaved\n");
    // Removed before the first ASSERT, which would leave the function on failure and the file
    // behind.
    std::filesystem::remove(file);
    ASSERT_EQ(run.lines.size(), 21u) << run.errors;
    EXPECT_EQ(run.lines[10], "! no file was asked for");
    const Json exported = Json::parse(run.lines[13]);
    ASSERT_EQ(exported["saved"].size(), 1u) << run.lines[13];
    EXPECT_EQ(exported["saved"][0]["name"], "marks.csv");
    EXPECT_EQ(exported["saved"][0]["type"], "text/csv");
    EXPECT_EQ(exported["saved"][0]["text"], csv);
    EXPECT_EQ(exported["picking"], false);
    EXPECT_EQ(Json::parse(run.lines[16])["picking"], true);
    EXPECT_EQ(run.lines[17], "ok");
    const Json shown = Json::parse(run.lines[19]);
    // The status names the file without its directory, although `pick` was given the full path.
    EXPECT_EQ(shown["widgets"]["Mark_Sheet.Status"]["text"],
              "Imported " + std::filesystem::path(file).filename().string() + ": 1 changed mark.");
    EXPECT_EQ(Json::parse(run.lines[20])["saved"].size(), 0u) << "taken once";
    const std::lock_guard held(lock);
    // The upload must match the picked file byte for byte, line endings included.
    EXPECT_EQ(uploaded, picked);
}

TEST(HeadlessRun, WithoutAServerTheButtonsStayDisabledWithTheMessage) {
    // The probe goes to a loopback port for which this test starts no server. Of the four
    // commands, the `show` after `quit` must get no answer, which leaves three lines.
    const auto run = runSabora({"--headless", "--set", "ProbeAddress=http://127.0.0.1:9/"},
                               "frames 5\nshow\nquit\nshow\n");
    EXPECT_EQ(run.exitStatus, 0);
    ASSERT_EQ(run.lines.size(), 3u) << "nothing runs after quit";
    const Json j = Json::parse(run.lines[1]);
    EXPECT_EQ(j["widgets"]["MainMenu_Manager.LoginX"]["interactable"], false);
}

TEST(HeadlessRun, ABadSettingIsAClearErrorAtStart) {
    const auto run = runSabora({"--headless", "--set", "ProbeAddress=not-an-address"}, "show\n");
    EXPECT_NE(run.exitStatus, 0);
    // The script did contain a `show`, so no output means that the setting was rejected before any
    // command ran.
    EXPECT_TRUE(run.lines.empty());
    // The error has to name the setting at fault, not merely report a failure.
    EXPECT_NE(run.errors.find("ProbeAddress"), std::string::npos) << run.errors;
}

TEST(HeadlessRun, UnknownOptionsAndMissingScriptsAreRefused) {
    EXPECT_NE(runSabora({"--headless", "--bogus"}, "").exitStatus, 0);
    EXPECT_NE(runSabora({"--headless", "--script", "/nonexistent/script"}, "").exitStatus, 0);
}

} // namespace
} // namespace sabora
