// The real `sabora` in a window under a virtual display, walked through every screen it can
// reach by its own navigation against a local server, with a screenshot of each stop. Each
// screenshot must be drawn, and its labels must read as their texts: the pixels of a label are
// compared with a rendering of the same text by a rasteriser of the test's own.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/Screen.h"
#include "app/Screens.h"
#include "hosts/common/FribidiShaper.h"
#include "screens/student/MarksChart.h"
#include "hosts/common/MessagePlace.h"
#include "tests/desktop/Ink.h"
#include "tests/support/LocalServer.h"
#include "tests/support/TestApp.h"

namespace sabora {
namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

constexpr const char* kRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr float kBodyPixels = 20;
// How alike a label's pixels and the reference rendering of its text must be at least. The same
// text drawn by two rasterisers scores above 0.8; another text, or the same letters unjoined or
// in the other order, scores far lower.
constexpr double kReadsAs = 0.7;

// The picture the server hands out: 800 x 400, its left half opaque, its right half half
// transparent, so blending shows.
constexpr int kPictureW = 800, kPictureH = 400;
constexpr unsigned char kPictureRgb[3] = {200, 40, 90};

std::string base64(const std::vector<unsigned char>& bytes) {
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const unsigned v = bytes[i] << 16 | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0) |
                           (i + 2 < bytes.size() ? bytes[i + 2] : 0);
        out += abc[(v >> 18) & 63];
        out += abc[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? abc[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? abc[v & 63] : '=';
        if ((out.size() + 1) % 77 == 0)
            out += '\n'; // a line break every 76 characters, as mail-style Base64 has
    }
    return out;
}

std::string pictureReply() {
    std::vector<unsigned char> rgba(static_cast<std::size_t>(kPictureW) * kPictureH * 4);
    for (int y = 0; y < kPictureH; ++y)
        for (int x = 0; x < kPictureW; ++x) {
            unsigned char* p = &rgba[(static_cast<std::size_t>(y) * kPictureW + x) * 4];
            p[0] = kPictureRgb[0];
            p[1] = kPictureRgb[1];
            p[2] = kPictureRgb[2];
            p[3] = x < kPictureW / 2 ? 255 : 128;
        }
    std::vector<unsigned char> png;
    stbi_write_png_to_func(
        [](void* into, void* data, int size) {
            auto* bytes = static_cast<std::vector<unsigned char>*>(into);
            bytes->insert(bytes->end(), static_cast<unsigned char*>(data),
                          static_cast<unsigned char*>(data) + size);
        },
        &png, kPictureW, kPictureH, 4, rgba.data(), kPictureW * 4);
    return base64(png);
}

// What the student screens read, filled as a teacher's would be.
struct Filled {
    const char* endpoint;
    const char* reply;
};
constexpr Filled kFilled[] = {
    {"/Read_Schedule.php", "Physics@10:00@12:00@**Physics@16:00@18:00@^Revision@18:30@19:30@**"
                           "Physics@10:00@12:00@*Exam@09:00@11:00@*"},
    {"/Get_Guide_Answers.php", "https://example.com/q1_1`https://example.com/q1_2`"
                               "https://example.com/q1_3`https://example.com/q1_4`"
                               "https://example.com/q2_1`"},
    {"/Get_Exams_Answers.php", "https://example.com/e1`https://example.com/e2`"},
    {"/Get_Contacts.php", "Teacher_Alpha@Assistant One@Assistant Two@Assistant Three@Assistant "
                          "Four@Assistant Five/01000000100@01000000101@01000000102@01000000103@"
                          "01000000104@01000000105"},
    {"/Get_Resources.php", "Mechanics notes@https://example.com/m.pdf`Past papers@"
                           "https://example.com/p`"},
    {"/Get_Videos.php", "Newton's laws@https://example.com/v1`Electric circuits@"
                        "https://example.com/v2`"},
    {"/Get_Locations.php", "Nasr City centre^https://maps.example.com/?q=1*Dokki centre^"
                           "https://maps.example.com/?q=2*"},
};

// The backend: the probe, a staff and a student account, the picture, the staff screens'
// student, a refused enrolment, the student screens' lists, and an empty answer to everything
// else.
void routes(httplib::Server& server, test::Gate&) {
    const std::string picture = pictureReply();
    server.Get("/probe", [](const auto&, auto& res) { res.set_content("ok", "text/plain"); });
    server.Post("/Verify_Credentials.php", [](const httplib::Request& req, auto& res) {
        const auto named = [&](const char* user) {
            return req.body.find(std::string("UserName=") + user + "&") != std::string::npos;
        };
        res.set_content(named("staff")     ? "7%a%Staff%0100%Centre"
                        : named("student") ? "8%s%Student%0100%Centre"
                                           : "Not match found!",
                        "text/plain");
    });
    server.Get("/index.php",
               [picture](const auto&, auto& res) { res.set_content(picture, "text/plain"); });
    // The student's teachers, marks and feed.
    const auto text = [&server](const char* path, std::string body) {
        server.Post(path, [body](const auto&, auto& res) { res.set_content(body, "text/plain"); });
    };
    text("/GetTeachers.php", "Teacher_Alpha%Omar_Hassan%");
    text("/Get_Our_Teachers.php", "Teacher_Alpha");
    text("/Student_Mode.php", "8%9%7%10%45");
    // Marks in four months of ten, one of them a gap between the others.
    text("/Get_All_Marks.php", "8%9%7%10%45$6%9%8%9%41$%%%%$7%10%9%8%47$9%8%10%10%49$"
                               "%%%%$%%%%$%%%%$%%%%$%%%%$");
    text("/Get_Announcements.php", "Welcome to Physics!%01-12-2026@"
                                   "Monthly exam next Saturday.%20-12-2026@"
                                   "Bring your calculator.%20-12-2026@"
                                   "No lesson on Thursday%15-11-2026@");
    for (const Filled& f : kFilled)
        server.Post(f.endpoint,
                    [f](const auto&, auto& res) { res.set_content(f.reply, "text/plain"); });
    // The staff screens' student: known, with a mark under every key.
    server.Post("/ValidateID.php",
                [](const auto&, auto& res) { res.set_content("OK", "text/plain"); });
    server.Post("/Get_Mark_Sheet.php", [](const auto&, auto& res) {
        res.set_content("1001%Mona Adel%17@1002%Omar Ali%@1003%Sara Nabil%9.5@", "text/plain");
    });
    server.Post("/Get_Quiz.php",
                [](const auto&, auto& res) { res.set_content("Mona Adel%17", "text/plain"); });
    server.Post("/Get_Exam.php",
                [](const auto&, auto& res) { res.set_content("Mona Adel%45", "text/plain"); });
    // An enrolment that the server refuses by status keeps the staff member on the form.
    server.Post("/Add_Student.php", [](const auto&, auto& res) {
        res.status = 500;
        res.set_content("Refused", "text/plain");
    });
    server.Post(R"(/.*)", [](const auto&, auto& res) { res.set_content("", "text/plain"); });
    server.Get(R"(/.*)", [](const auto&, auto& res) { res.set_content("", "text/plain"); });
}

struct Stop {
    std::string name;
    int screen;
    std::size_t showLine; // index of the `show` command in the script
};

// A script and the stops it makes, each a settled screen, its JSON and its screenshot.
class Walk {
public:
    explicit Walk(fs::path shots) : m_shots(std::move(shots)) {}
    void command(std::string line) { m_lines.push_back(std::move(line)); }
    void stop(const std::string& name, int screen) {
        command("settle");
        snap(name, screen);
    }
    // The screen as it is now, mid-exchange or mid-wait.
    void snap(const std::string& name, int screen) {
        m_stops.push_back({name, screen, m_lines.size()});
        command("show");
        command("shot " + shot(name).string());
    }
    // A new screen opens at the end of the frame of the click and starts its exchanges in the
    // next one: settling waits for them.
    void open(const std::string& button) {
        command("click " + button);
        command("frames 1");
        command("settle");
    }
    fs::path shot(const std::string& name) const { return m_shots / (name + ".png"); }
    const std::vector<std::string>& lines() const { return m_lines; }
    const std::vector<Stop>& stops() const { return m_stops; }

private:
    fs::path m_shots;
    std::vector<std::string> m_lines;
    std::vector<Stop> m_stops;
};

struct Hub {
    std::string button;
    int screen;
};

// A hub's buttons, read from its layout on the fake platform: every button but Back whose tap
// alone opens another screen, with that screen, in the layout's order. So a button added to a
// hub is walked without a list to edit; one that opens an address outside the app (the
// schedule picture) opens no screen and is no stop.
std::vector<Hub> hubButtons(int hub) {
    std::vector<std::string> buttons;
    {
        test::TestApp layout;
        layout.openScreen(hub);
        for (const Widget* w : layout.app.screen().widgets())
            if (dynamic_cast<const Button*>(w) && w->name() != "back")
                buttons.push_back(w->name());
    }
    std::vector<Hub> hubs;
    for (const std::string& button : buttons) {
        test::TestApp app; // a fresh hub for each tap
        app.openScreen(hub);
        app.click(button);
        app.frames(1);
        // Signing out leaves the hub for the start screen: not one of the hub's screens.
        if (app.screen() != hub && app.screen() != StartScreen)
            hubs.push_back({button, app.screen()});
    }
    return hubs;
}

const std::string kSchool = "مدرسة النصر الثانوية";
const std::string kStudentName = "عمر علي";
const std::string kTopic = "الجبر - الباب الأول";

// The staff forms filled in, each as staff would leave it before saving, and the staff lookup
// with a student's marks on view. Each ends where the hub loop's Back leads to the staff menu.
void fillStaffForms(Walk& w, int screen) {
    switch (screen) {
    case 5:
        w.command("type Registration.NameField " + kStudentName);
        w.command("type Registration.PhoneNumberField 01001234567");
        w.command("type Registration.Quiz 18");
        w.command("type Registration.Center Dokki");
        w.stop("screen05-filled", 5);
        w.command("frames 1");
        w.command("click Registration.submitbutton");
        w.command("frames 10");
        w.snap("screen05-error", 5);
        w.command("settle");
        break;
    case 6:
        w.command("type Update_Data.IDField 1001");
        w.open("Update_Data.CallCheckID");
        w.command("select Update_Data.Rows 5");
        w.command("type Update_Data.SchoolField " + kSchool);
        w.stop("screen06-editing", 6);
        break;
    case 7:
        w.command("type getUser.IDField 01001");
        w.open("getUser.CallCheckID");
        w.stop("screen07-confirmed", 7);
        w.open("getUser.b1");
        w.command("select getUser.quizesDropdown 10");
        w.open("getUser.getQuiz");
        w.command("select getUser.quizesDropdown 40");
        w.open("getUser.getQuiz");
        w.stop("screen07-quiz-marks", 7);
        w.open("back"); // a fresh copy, at the id step
        w.command("type getUser.IDField 1001");
        w.open("getUser.CallCheckID");
        w.open("getUser.b2");
        w.command("select getUser.examsDropdown 10");
        w.open("getUser.getExam");
        w.stop("screen07-exam-marks", 7);
        w.open("back");
        break;
    case 10:
        w.command("type announcements.textfield Exam on Sunday");
        w.command("click announcements.UploadAnnouncement");
        w.command("frames 30"); // the answer is in; its panel shows for 2 s
        w.snap("screen10-published", 10);
        w.command("settle");
        break;
    case 12:
        w.command("click upload_answers.ShowPanel(SecondPanel)");
        w.command("select upload_answers.quizDD 6");
        w.command("type upload_answers.quizField https://answers.example/q2_3.pdf");
        w.stop("screen12-quiz", 12);
        w.open("back");
        w.command("click upload_answers.ShowPanel(ThirdPanel)");
        w.command("select upload_answers.examDD 9");
        w.command("type upload_answers.examField https://answers.example/e10.pdf");
        w.stop("screen12-exam", 12);
        w.open("back");
        break;
    case 13:
        w.command("type teacher_schedule.ScheduleAddress https://schedule.example/week.png");
        w.stop("screen13-filled", 13);
        w.command("click teacher_schedule.ShowPanel(HelpPanel)");
        w.snap("screen13-help", 13);
        w.command("click teacher_schedule.HelpPanel.OK");
        break;
    case 16:
        w.command("type save_res.topicField " + kTopic);
        w.command("type save_res.resLink https://resources.example/algebra.pdf");
        w.stop("screen16-filled", 16);
        // Saved: the short confirmation over the form, which stays filled.
        w.command("click save_res.saveBtn");
        w.command("frames 10");
        w.snap("screen16-saved", 16);
        w.command("settle");
        break;
    case 18:
        w.command("type upload_location.nameField Hall 2");
        w.command("type upload_location.locField 5 Main Street, Dokki");
        w.stop("screen18-filled", 18);
        break;
    case 19:
        w.command("type Update_Grades.IDField 1001");
        w.open("Update_Grades.CallCheckID");
        w.command("select Update_Grades.Rows 2");
        w.command("select Update_Grades.ChooseExamOrQuiz 2");
        w.command("type Update_Grades.GradeField 45");
        w.stop("screen19-grade-form", 19);
        break;
    case 24:
        // Quiz 1.2's sheet, one mark changed and not saved yet.
        w.command("select Mark_Sheet.Keys 2");
        w.command("settle");
        w.command("type Mark_Sheet.Marks[1] 9");
        w.stop("screen24-changed", 24);
        w.command("click Mark_Sheet.UndoChanges");
        break;
    default:
        break;
    }
}

// The student screens whose lists show only once picked or loaded, in that state.
void studentScreenFilled(Walk& w, int screen) {
    const auto picked = [&](const std::string& dropdown, const std::string& name) {
        w.command("select " + dropdown + " 1");
        w.command("frames 1");
        w.stop(name, screen);
    };
    switch (screen) {
    case 9:
        w.open("guide_answers.FillGuideAnswers");
        picked("guide_answers.qGuideAnswers", "screen09-quizzes");
        w.open("guide_answers.HidePanel(quizesPanel)");
        w.open("guide_answers.FillExamsAnswers");
        picked("guide_answers.eGuideAnswers", "screen09-exams");
        break;
    case 15:
        picked("load_res.resourcesList", "screen15-picked");
        break;
    case 17:
        picked("get_locations.dd", "screen17-picked");
        break;
    case 20:
        picked("load_videos.VidsList", "screen20-picked");
        break;
    default:
        break;
    }
}

Walk everyScreen(const fs::path& shots) {
    Walk w(shots);
    w.stop("screen00", 0);
    w.open("MainMenu_Manager.LoginX");
    w.stop("screen01", 1);
    // An exchange in flight shows the loading overlay; a refusal, the error panel for a while.
    w.command("type login.usernameField nobody");
    w.command("type login.pwField secret");
    w.command("frames 1");
    w.command("click login.Login");
    w.snap("screen01-loading", 1);
    w.command("frames 20");
    w.snap("screen01-error", 1);
    w.command("settle");
    w.open("login.Forgot_Password");
    w.stop("screen22", 22);
    w.open("back");

    // The registration wizard, page by page.
    w.open("MainMenu_Manager.RegisterX");
    w.stop("screen02-page1", 2);
    w.command("type register.Name Ahmed Hassan");
    w.command("select register.Government 1");
    w.command("type register.Student_Mobile 01001234567");
    w.command("type register.Parent_Mobile 01007654321");
    w.command("frames 2");
    w.open("register.Next1");
    w.stop("screen02-page2", 2);
    w.command("type register.School " + kSchool);
    w.command("select register.Year 1");
    w.command("select register.Location 1");
    w.command("frames 2");
    w.stop("screen02-page2-filled", 2);
    w.open("register.Next2");
    w.command("type register.UserName ahmed");
    w.command("type register.Password Tutor2026pass");
    w.stop("screen02-page3", 2);
    for (int page = 0; page < 3; ++page)
        w.open("back");

    // Staff: the menu and every screen it opens.
    w.open("MainMenu_Manager.LoginX");
    w.command("type login.usernameField staff");
    w.command("type login.pwField secret");
    w.command("frames 1");
    w.open("login.Login");
    w.stop("screen04", 4);
    for (const Hub& hub : hubButtons(StaffMenuScreen)) {
        w.open(hub.button);
        char name[16];
        std::snprintf(name, sizeof name, "screen%02d", hub.screen);
        w.stop(name, hub.screen);
        fillStaffForms(w, hub.screen);
        if (hub.screen == 13) {
            w.open("Upload_Images.drawImage");
            w.stop("screen13-picture", 13);
        }
        w.open("back");
    }
    w.open("back");

    // A student: the home and every screen it opens.
    w.open("MainMenu_Manager.LoginX");
    w.command("type login.usernameField student");
    w.command("type login.pwField secret");
    w.command("frames 1");
    w.open("login.Login");
    w.stop("screen08", 8);
    // Linking a new teacher: the subject's teachers and the code.
    w.command("click ManageStudentAccount.AddTeacher");
    w.stop("screen08-branches", 8);
    w.command("click ManageStudentAccount.SwitchPanels(oloom)");
    w.command("select ManageStudentAccount.oloom 3");
    w.command("click ManageStudentAccount.Fill_Our_Teachers");
    w.command("type ManageStudentAccount.EnteredCode DEMO1");
    w.stop("screen08-link", 8);
    w.open("back");
    // Every student screen is reached through a linked teacher, picked anew after each Back.
    const auto chooseTeacher = [&w] {
        w.command("click ManageStudentAccount.ConfirmChoosingTeacher");
        w.command("settle");
    };
    chooseTeacher();
    w.stop("screen08-teachers", 8);
    w.command("click ManageStudentAccount.ExistingTeacher");
    w.stop("screen08-hub", 8);
    for (const Hub& hub : hubButtons(StudentHomeScreen)) {
        w.open(hub.button);
        if (hub.screen == 3) {
            w.command("select Student_Mode.Choices 1");
            w.command("frames 1");
        }
        char name[16];
        std::snprintf(name, sizeof name, "screen%02d", hub.screen);
        w.stop(name, hub.screen);
        studentScreenFilled(w, hub.screen);
        w.open("back");
        chooseTeacher();
        w.command("click ManageStudentAccount.ExistingTeacher");
    }
    w.command("quit");
    return w;
}

// Runs the binary over the script; its answer lines, one per command.
std::vector<std::string> runSabora(const test::LocalServer& server, const fs::path& dir,
                                   const Walk& walk) {
    const fs::path script = dir / "walk.txt";
    const fs::path conf = dir / "empty.conf";
    const fs::path errors = dir / "stderr.txt";
    {
        std::ofstream(conf).flush();
        std::ofstream out(script);
        for (const auto& line : walk.lines())
            out << line << "\n";
    }
    const std::string command = std::string("'") + SABORA_BINARY + "' --conf '" + conf.string() +
                                "' --set ServerBaseAddress=" + server.address("") +
                                " --set ProbeAddress=" + server.address("/probe") + " --script '" +
                                script.string() + "' 2>'" + errors.string() + "'";
    std::vector<std::string> answers;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return answers;
    std::string line;
    for (int c; (c = std::fgetc(pipe)) != EOF;) {
        if (c == '\n') {
            answers.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(c);
        }
    }
    EXPECT_EQ(pclose(pipe), 0) << "sabora failed; its errors are in " << errors;
    return answers;
}

bool hasArabic(const std::string& s) {
    // Lead bytes of U+0600..U+06FF are 0xD8..0xDB; of U+FB50..U+FEFF, 0xEF 0xAD..0xBB.
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b >= 0xD8 && b <= 0xDB)
            return true;
        if (b == 0xEF && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0xAD &&
            static_cast<unsigned char>(s[i + 1]) <= 0xBB)
            return true;
    }
    return false;
}

bool isAncestor(const Widget& maybe, const Widget& of) {
    for (const Widget* p = of.parent(); p; p = p->parent())
        if (p == &maybe)
            return true;
    return false;
}

bool intersects(const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// A label that a shown panel, a drawn picture or a chart's filled rectangle covers is not on
// view, whatever its own state says.
bool covered(const Screen& layout, const Json& shown, const Widget& label) {
    for (const auto& d : shown["drawn"]) {
        if (d.contains("kind") && d["kind"] != "rect")
            continue; // a chart's line or text covers nothing
        if (intersects({d["x"], d["y"], d["w"], d["h"]}, placed(label)))
            return true;
    }
    const Json& widgets = shown["widgets"];
    for (const Widget* w : layout.widgets()) {
        const auto* panel = dynamic_cast<const Panel*>(w);
        if (!panel || !(panel->opaque || panel->overlay) || isAncestor(*panel, label))
            continue;
        const bool panelShown =
            widgets.contains(panel->name()) && widgets[panel->name()]["visible"];
        const Rect area = panel->overlay ? Rect{0, 0, 1024, 600} : placed(*panel);
        if (panelShown && intersects(area, placed(label)))
            return true;
    }
    return false;
}

// Where a label's text is read: its frame, but inside the rounded corners of the card that a
// caption over the loading overlay sits on.
Rect readingRegion(const Widget& label) {
    for (const Widget* p = label.parent(); p; p = p->parent())
        if (const auto* panel = dynamic_cast<const Panel*>(p); panel && panel->overlay)
            return {label.frame.x + 12, label.frame.y + 4, label.frame.w - 24, label.frame.h - 8};
    return placed(label); // a message box shows at the foot of the window
}

std::string reversedCodePoints(const std::string& s) {
    std::vector<std::string> cps;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = 1;
        while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80)
            ++n;
        cps.push_back(s.substr(i, n));
        i += n;
    }
    std::string out;
    for (auto it = cps.rbegin(); it != cps.rend(); ++it)
        out += *it;
    return out;
}

class ScreenWalkTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        shots = fs::path(SABORA_SHOT_DIR);
        fs::remove_all(shots);
        fs::create_directories(shots);
        server = std::make_unique<test::LocalServer>(routes);
        walk = std::make_unique<Walk>(everyScreen(shots));
        answers = runSabora(*server, shots, *walk);
    }
    static void TearDownTestSuite() { server.reset(); }

    static Json shown(const Stop& stop) {
        if (stop.showLine >= answers.size())
            return Json();
        return Json::parse(answers[stop.showLine], nullptr, false);
    }

    static inline fs::path shots;
    static inline std::unique_ptr<test::LocalServer> server;
    static inline std::unique_ptr<Walk> walk;
    static inline std::vector<std::string> answers;
};

TEST_F(ScreenWalkTest, EveryCommandOfTheWalkIsAnswered) {
    ASSERT_EQ(answers.size(), walk->lines().size());
    for (std::size_t i = 0; i < answers.size(); ++i)
        if (!walk->lines()[i].starts_with("show")) {
            EXPECT_EQ(answers[i], "ok") << "line " << i + 1 << ": " << walk->lines()[i];
        }
}

TEST_F(ScreenWalkTest, ReachesEveryScreenThatTheAppNavigatesTo) {
    std::set<int> reached;
    for (const Stop& stop : walk->stops()) {
        const Json j = shown(stop);
        ASSERT_TRUE(j.is_object()) << stop.name;
        EXPECT_EQ(j["screen"], stop.screen) << stop.name;
        reached.insert(j["screen"].get<int>());
    }
    for (int n = 0; n < kScreenCount; ++n)
        EXPECT_TRUE(reached.contains(n)) << "screen " << n << " was not reached";
}

TEST_F(ScreenWalkTest, EveryScreenshotIsDrawnAndItsLabelsReadAsTheirTexts) {
    for (const Stop& stop : walk->stops()) {
        SCOPED_TRACE(stop.name);
        const auto image = test::loadPng(walk->shot(stop.name).string());
        ASSERT_TRUE(image) << "no screenshot " << walk->shot(stop.name);
        EXPECT_EQ(image->width, 1024);
        EXPECT_EQ(image->height, 600);
        // A placeholder screen (a title and Back) covers about 0.8 % of the window.
        EXPECT_GT(test::drawnFraction(*image), 0.005) << "blank";

        const Json j = shown(stop);
        ASSERT_TRUE(j.is_object());
        // The layout's geometry, from the same layout code on the fake platform.
        test::TestApp layout;
        layout.openScreen(stop.screen);
        int checked = 0;
        for (const auto& [name, widget] : j["widgets"].items()) {
            if (widget["kind"] != "label" || !widget["visible"])
                continue;
            const std::string text = widget["text"];
            const auto* label = layout.app.screen().find<Label>(name);
            if (text.empty() || text.find('\n') != std::string::npos || !label ||
                covered(layout.app.screen(), j, *label))
                continue;
            const float pixels = kBodyPixels * label->style.size;
            const char* font = label->style.bold ? kBold : kRegular;
            const Rect region = readingRegion(*label);
            const double score = test::readsAs(*image, region, font, text, pixels);
            EXPECT_GT(score, kReadsAs) << name << " \"" << text << "\"";
            if (hasArabic(text) && score > kReadsAs) {
                // The order of the letters shows: the same letters the other way round do not
                // read as the label.
                const double reversed =
                    test::readsAs(*image, region, font, reversedCodePoints(text), pixels);
                EXPECT_LT(reversed, score - 0.05) << name << " reads both ways";
            }
            if (std::getenv("SABORA_SHOW_SCORES"))
                std::printf("%s %s %.3f\n", stop.name.c_str(), name.c_str(), score);
            ++checked;
        }
        if (j["drawn"].empty()) {
            EXPECT_GT(checked, 0) << "no label checked";
        }
    }
}

TEST_F(ScreenWalkTest, ArabicLabelsThatStartAtTheLeftEdgeOfReadingSitAtTheRight) {
    for (const Stop& stop : walk->stops()) {
        const auto image = test::loadPng(walk->shot(stop.name).string());
        const Json j = shown(stop);
        if (!image || !j.is_object())
            continue;
        test::TestApp layout;
        layout.openScreen(stop.screen);
        for (const auto& [name, widget] : j["widgets"].items()) {
            const auto* label = layout.app.screen().find<Label>(name);
            if (widget["kind"] != "label" || !widget["visible"] || !label ||
                label->style.align != TextStyle::Align::Start || !hasArabic(widget["text"]) ||
                covered(layout.app.screen(), j, *label))
                continue;
            const auto box = test::inkBox(test::inkOf(*image, placed(*label)));
            ASSERT_TRUE(box) << stop.name << " " << name;
            EXPECT_NEAR(box->x + box->w, label->frame.w, 4) << stop.name << " " << name;
        }
    }
}

TEST_F(ScreenWalkTest, TypedArabicReadsJoinedOutOfEditingAndPasswordsShowBullets) {
    const auto filled = test::loadPng(walk->shot("screen02-page2-filled").string());
    const auto page3 = test::loadPng(walk->shot("screen02-page3").string());
    ASSERT_TRUE(filled && page3);
    test::TestApp layout;
    layout.openScreen(2);
    // The inside of a field, clear of its border.
    const auto inside = [](Rect r) { return Rect{r.x + 6, r.y + 5, r.w - 12, r.h - 10}; };

    const Rect school = inside(layout.widget<TextField>("register.School").frame);
    const std::string joined = FribidiShaper().shape(kSchool, true, false);
    const double asJoined = test::readsAs(*filled, school, kRegular, joined, kBodyPixels);
    EXPECT_GT(asJoined, kReadsAs);
    // Drawn as typed, left to right and unjoined, it would read as the raw letters.
    EXPECT_LT(test::readsAs(*filled, school, kRegular, kSchool, kBodyPixels), asJoined - 0.1);
    const auto box = test::inkBox(test::inkOf(*filled, school));
    ASSERT_TRUE(box);
    EXPECT_GT(box->x + box->w, school.w - 16) << "typed Arabic starts at the right";

    const Rect password = inside(layout.widget<TextField>("register.Password").frame);
    const std::string dots = "\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022"
                             "\u2022\u2022\u2022";
    EXPECT_GT(test::readsAs(*page3, password, kRegular, dots, kBodyPixels), kReadsAs)
        << "one bullet for each of the 13 characters";
}

// Pixels of the region within a few steps of the colour.
int pixelsOf(const test::Image& image, const Rect& region, Colour colour) {
    int count = 0;
    for (int y = static_cast<int>(region.y); y < static_cast<int>(region.y + region.h); ++y)
        for (int x = static_cast<int>(region.x); x < static_cast<int>(region.x + region.w); ++x) {
            const auto* p = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
            if (std::abs(p[0] - colour.r) + std::abs(p[1] - colour.g) + std::abs(p[2] - colour.b) <
                24)
                ++count;
        }
    return count;
}

TEST_F(ScreenWalkTest, TheMarksChartShowsBothSeriesAndTheGapInTheWindow) {
    const Stop* stop = nullptr;
    for (const Stop& s : walk->stops())
        if (s.name == "screen23")
            stop = &s;
    ASSERT_TRUE(stop);
    const Json j = shown(*stop);
    ASSERT_TRUE(j.is_object());
    std::set<std::string> kinds;
    for (const auto& d : j["drawn"])
        kinds.insert(d["kind"].get<std::string>());
    EXPECT_EQ(kinds, (std::set<std::string>{"line", "rect", "text"}));
    const auto image = test::loadPng(walk->shot(stop->name).string());
    ASSERT_TRUE(image);
    test::TestApp layout;
    layout.openScreen(23);
    const Rect chart = layout.widget<Chart>("All_Marks.MarksChart").frame;
    // Sixteen quiz bars and four exam points with their line; the third month's shaded gap.
    EXPECT_GT(pixelsOf(*image, chart, marks::kQuizColour), 1500);
    EXPECT_GT(pixelsOf(*image, chart, marks::kExamColour), 150);
    const Rect table = layout.widget<Chart>("All_Marks.Table").frame;
    EXPECT_GT(test::drawnFraction(*image), 0.05);
    EXPECT_GT(pixelsOf(*image, table, marks::kInk), 200) << "the table's marks are drawn";
}

TEST_F(ScreenWalkTest, ThePictureFillsItsSquareBlendedOverTheScreen) {
    const Stop* stop = nullptr;
    for (const Stop& s : walk->stops())
        if (s.name == "screen13-picture")
            stop = &s;
    ASSERT_TRUE(stop);
    const Json j = shown(*stop);
    ASSERT_TRUE(j.is_object());
    ASSERT_EQ(j["drawn"].size(), 1u);
    EXPECT_EQ(j["drawn"][0]["x"], 280);
    EXPECT_EQ(j["drawn"][0]["w"], 440);
    EXPECT_EQ(j["drawn"][0]["picture_w"], kPictureW);
    const auto image = test::loadPng(walk->shot(stop->name).string());
    ASSERT_TRUE(image);
    const auto channel = [&](int x, int y, int c) { return (image->at(x, y) >> (8 * c)) & 0xFF; };
    const std::uint32_t background = test::dominantColour(*image, {0, 0, 1024, 600});
    for (int c = 0; c < 3; ++c) {
        // Opaque half: the picture's own colour, squeezed into x 280..500.
        EXPECT_NEAR(channel(390, 240, c), kPictureRgb[c], 2);
        // Half-transparent half: midway between the picture and the screen below.
        const double mid = (kPictureRgb[c] + ((background >> (8 * c)) & 0xFF)) / 2.0;
        EXPECT_NEAR(channel(610, 240, c), mid, 4);
        // Outside the square, inside the component's rectangle: the screen.
        EXPECT_EQ(channel(250, 240, c), (background >> (8 * c)) & 0xFF);
    }
}

} // namespace
} // namespace sabora

namespace sabora {
namespace {

// A run that hangs is cut off after 20 s and fails.
struct Outcome {
    int status = -1;
    std::string output;
};

Outcome runWithEnvironment(const std::string& environment) {
    Outcome run;
    const std::string command = "env " + environment + " timeout 20 '" +
                                std::string(SABORA_BINARY) + "' --conf /dev/null 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    for (int c; (c = std::fgetc(pipe)) != EOF;)
        run.output += static_cast<char>(c);
    run.status = pclose(pipe);
    return run;
}

TEST(WithoutADisplay, SaboraSaysSoInOneLineAndPointsToTheOtherWays) {
    const char* environments[] = {
        "-u DISPLAY -u WAYLAND_DISPLAY",    // nothing named
        "-u WAYLAND_DISPLAY DISPLAY=:9999", // named, but no server answers
    };
    for (const char* environment : environments) {
        SCOPED_TRACE(environment);
        const Outcome run = runWithEnvironment(environment);
        ASSERT_TRUE(WIFEXITED(run.status)) << "ended by a signal: " << run.output;
        EXPECT_NE(WEXITSTATUS(run.status), 0);
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
        EXPECT_NE(run.output.find("--headless"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("xvfb-run"), std::string::npos) << run.output;
    }
}

} // namespace
} // namespace sabora
