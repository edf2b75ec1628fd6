#pragma once
// Screen 8, the student home: links the student to a new teacher by a code, picks one of the
// linked teachers as the chosen teacher, and opens the student screens.
//
// The chosen teacher itself (`ChoosenTeacherName`, wire form) lives in the user context, so it
// outlives this screen; ExistingTeacher is its only writer.
#include <string>
#include <vector>

#include "app/Controller.h"
#include "app/Widgets.h"
#include "wire/Endpoints.h"

namespace sabora {

class ManageStudentAccount : public Controller {
public:
    using Controller::Controller;

    TextField* EnteredCode{};
    Dropdown* ChoosenTeacher_ADD{};    // the candidate teachers, as the layout lists them
    Dropdown* ChoosenTeacher_Choose{}; // the teachers the student is linked to
    Dropdown* oloom{};                 // subjects of each branch; index 0 is no choice
    Dropdown* ryada{};
    Dropdown* adaby{};
    Dropdown* TeachersDD{}; // teachers of the chosen subject
    std::string subj;
    std::vector<std::string> instructors; // the last "Get_Our_Teachers.php" reply's fields
    Panel* SubjPanel{};
    Panel* BranchesPanel{};
    Panel* ErrorPanel{};
    Label* ErrorText{};
    Label* IDTEXT{};
    Panel* LoadingScreen{};
    Panel* ChoicePanel{};
    Panel* ChooseOperationPanel{};
    Panel* AddTeacherPanel{};
    Panel* ChooseExisistingPanel{};
    Button* FixBTN{};
    std::vector<std::string> Teachers; // the last "GetTeachers.php" reply's fields
    Label* StudentName{};              // the signed-in student's name follows its layout text
    Label* TeacherName{}; // the chosen teacher, in display form, above the student screens
    // The offer of notifications (its tap runs Notify): shown only where the host can
    // subscribe, and until this device is subscribed or the student said no.
    Button* NotifyButton{};

    // The server's schedule endpoint: opened with the chosen teacher, it leads to the schedule
    // that the teacher's staff published.
    static constexpr std::string_view kScheduleEndpoint = wire::endpoint::Open_Schedule.name();

    static constexpr double kMessageSeconds = 2.0;
    static constexpr const char* kInvalidCode = "Invalid Code!";
    static constexpr const char* kUsedCode = "Already Used Code!";
    static constexpr const char* kTeacherAdded = "Teacher Added Successfully!";
    static constexpr const char* kNoTeachers = "You are not registered with any teachers yet!";
    static constexpr const char* kConnectionFailed = "Connection failed, please try again.";
    static constexpr const char* kTeacherCaption = "Teacher: ";
    static constexpr const char* kNotifyCaption = "Notify me of new marks and news";
    static constexpr const char* kNotifyWaiting = "Turning on notifications...";
    static constexpr const char* kNotifyFailed = "Could not subscribe. Tap to try again.";
    // A push service that never answers must not hold the button for ever.
    static constexpr double kSubscribeSeconds = 20.0;

    void start() override;
    void update() override;

    void AddTeacher();
    void SwitchPanels();
    void getSubj(const Dropdown& dropdown);
    void Fill_Our_Teachers();
    void ConfirmAddingTeacher();
    void ConfirmChoosingTeacher();
    void ExistingTeacher();
    // Appends one option per element of `instructors`, after those the dropdown holds.
    void FillInstructors(Dropdown& dropdown);

    void QuizzesAndMarks();
    void GuideAnswers();
    void CheckAnnouncements();
    // Opens ScheduleImageAddress; the server's own schedule endpoint gets "?teacher=" and the
    // chosen teacher, any other address (a school's fixed one) opens exactly as set.
    void CheckSchedule();
    // The weekly timetable as text, day by day: the one way into screen 14.
    void WeeklyTimetable();
    void ViewResources();
    void GetLocations();
    void LoadVideos();
    void ContactUs();

    // Subscribes this device to the school's notifications: the server's key, the host's
    // subscription made for it, and that subscription handed to the server.
    void Notify();
    Task Subscribe();

    Task Add_Teacher();
    Task FillOurTeachers();
    Task FillTeachers();

private:
    // Shows `message` in the message panel for two seconds.
    ShowFor showMessage(const char* message);
    void subscribeFailed();
    bool m_subscribing = false;
    bool m_subscribed = false;
};

} // namespace sabora
