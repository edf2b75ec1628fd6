#pragma once
// The endpoint catalogue: every endpoint the app calls, as the app names it after
// ServerBaseAddress + "/", whether it is a GET or a POST, and its form fields in the order the
// app sends them; and the rows of a month's marks. The app sends from it and the server reads
// by it, so neither spells a name of the wire on its own.
//
// The constants bear the wire's own spelling ("StudnetPhoneNuber" included), so a search for a
// wire name finds its constant: field names in `wire::field`, endpoints in `wire::endpoint`
// without their ".php".
#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string_view>

namespace sabora::wire {

enum class Method { Get, Post };

enum class FieldKind {
    Always,       // sent on every call, under its name
    Optional,     // sent on some calls only, under its name, in its place of the order
    Numbered,     // sent once per entry, as name + 0, name + 1, ... (none for no entry)
    NamedByValue, // sent under the name that the value of the field `name` gives
};

struct Field {
    constexpr Field() = default;
    constexpr Field(std::string_view fieldName, FieldKind fieldKind = FieldKind::Always)
        : name(fieldName), kind(fieldKind) {}
    std::string_view name;
    FieldKind kind = FieldKind::Always;
};

inline constexpr std::size_t kMaxFields = 16;

class Endpoint {
public:
    constexpr Endpoint(std::string_view name, Method method, std::initializer_list<Field> fields)
        : m_name(name), m_method(method) {
        if (fields.size() > kMaxFields)
            throw "an endpoint takes at most kMaxFields fields"; // stops the compilation
        for (const Field& f : fields)
            m_fields[m_count++] = f;
    }

    // As the app sends it: "Verify_Credentials.php" (the server's path is "/" + name).
    constexpr std::string_view name() const { return m_name; }
    constexpr Method method() const { return m_method; }
    // In the order the app sends them.
    constexpr std::span<const Field> fields() const { return {m_fields.data(), m_count}; }
    // The first field of that name, nullptr when it takes none.
    constexpr const Field* find(std::string_view fieldName) const {
        for (const Field& f : fields())
            if (f.name == fieldName)
                return &f;
        return nullptr;
    }

private:
    std::string_view m_name;
    Method m_method;
    std::array<Field, kMaxFields> m_fields{};
    std::size_t m_count = 0;
};

namespace field {
// Accounts.
inline constexpr std::string_view UserName = "UserName";
inline constexpr std::string_view Password = "Password";
inline constexpr std::string_view Name = "Name";
inline constexpr std::string_view Student_Mobile = "Student_Mobile";
inline constexpr std::string_view Parent_Mobile = "Parent_Mobile";
inline constexpr std::string_view Government = "Government";
inline constexpr std::string_view Home_Phone = "Home_Phone";
inline constexpr std::string_view School = "School";
inline constexpr std::string_view Year = "Year";
inline constexpr std::string_view Branch = "Branch";
inline constexpr std::string_view Location = "Location";
inline constexpr std::string_view Other_Location = "Other_Location";
inline constexpr std::string_view User_Name = "User_Name";
inline constexpr std::string_view Security_Question = "Security_Question";
inline constexpr std::string_view Security_Question_Answer = "Security_Question_Answer";
inline constexpr std::string_view StudnetPhoneNuber = "StudnetPhoneNuber";
inline constexpr std::string_view ParentPhoneNuber = "ParentPhoneNuber";
inline constexpr std::string_view SQ = "SQ";
inline constexpr std::string_view SQA = "SQA";
// "1" on a login that asks to stay signed in on this device; left out otherwise.
inline constexpr std::string_view StaySignedIn = "StaySignedIn";
// A student's account id, or the student a staff exchange is about.
inline constexpr std::string_view ID = "ID";
// The signed-in staff member's id, on every staff exchange.
inline constexpr std::string_view AdminID = "AdminID";
// A teacher's wire name; the two spellings belong to different endpoints.
inline constexpr std::string_view Teacher = "Teacher";
inline constexpr std::string_view teacher = "teacher";
// Linking.
inline constexpr std::string_view Code = "Code";
inline constexpr std::string_view subj = "subj";
inline constexpr std::string_view T_List = "T_List";
inline constexpr std::string_view NumOfTeachers = "NumOfTeachers";
// The month's marks.
inline constexpr std::string_view Quiz1 = "Quiz1";
inline constexpr std::string_view Quiz2 = "Quiz2";
inline constexpr std::string_view Quiz3 = "Quiz3";
inline constexpr std::string_view Quiz4 = "Quiz4";
inline constexpr std::string_view Exam = "Exam";
// Student records.
inline constexpr std::string_view Phone_Number = "Phone_Number";
inline constexpr std::string_view Quiz = "Quiz";
inline constexpr std::string_view Center = "Center";
inline constexpr std::string_view NewValue = "NewValue";
inline constexpr std::string_view UPDATEx = "UPDATEx";
inline constexpr std::string_view QuizNum = "QuizNum";
inline constexpr std::string_view ExamNum = "ExamNum";
// The mark sheet: the assessment key of the sheet, how many rows a save carries, and each
// row's mark (its student is the numbered "ID").
inline constexpr std::string_view Key = "Key";
inline constexpr std::string_view Count = "Count";
inline constexpr std::string_view Mark = "Mark";
// A whole mark sheet as CSV text, uploaded for import.
inline constexpr std::string_view CSV = "CSV";
// Publishing.
inline constexpr std::string_view announcement = "announcement";
inline constexpr std::string_view day = "day";
inline constexpr std::string_view month = "month";
inline constexpr std::string_view year = "year";
inline constexpr std::string_view toUpload = "toUpload";
inline constexpr std::string_view quizNum = "quizNum";
inline constexpr std::string_view examNum = "examNum";
inline constexpr std::string_view ScheduleLink = "ScheduleLink";
inline constexpr std::string_view toUpdate = "toUpdate";
inline constexpr std::string_view locAd = "locAd";
// Notifications: a browser's push subscription, its endpoint and two keys in base64url.
inline constexpr std::string_view endpoint = "endpoint";
inline constexpr std::string_view p256dh = "p256dh";
inline constexpr std::string_view auth = "auth";
} // namespace field

namespace endpoint {
// Accounts.
inline constexpr Endpoint registration{
    "registration.php",
    Method::Post,
    {field::Name,
     field::Student_Mobile,
     field::Parent_Mobile,
     field::Government,
     field::Home_Phone,
     field::School,
     field::Year,
     {field::Branch, FieldKind::Optional}, // only for a year that has branches
     field::Location,
     field::Other_Location,
     field::User_Name,
     field::Password,
     field::Security_Question,
     field::Security_Question_Answer,
     field::ID}}; // the id the app proposes for the new account
inline constexpr Endpoint Verify_Credentials{
    "Verify_Credentials.php",
    Method::Post,
    {field::UserName, field::Password, {field::StaySignedIn, FieldKind::Optional}}};
inline constexpr Endpoint ForgotPassword{"ForgotPassword.php",
                                         Method::Post,
                                         {field::UserName, field::StudnetPhoneNuber,
                                          field::ParentPhoneNuber, field::ID, field::SQ,
                                          field::SQA}};
inline constexpr Endpoint ChangePassword{
    "ChangePassword.php", Method::Post, {field::Password, field::ID}};
// Sessions: who the session's cookie belongs to (the login reply's grammar), and its end;
// a browser subscribed to notifications sends its endpoint, deleted in the same write.
inline constexpr Endpoint Who_Am_I{"Who_Am_I.php", Method::Post, {}};
inline constexpr Endpoint Log_Out{
    "Log_Out.php", Method::Post, {{field::endpoint, FieldKind::Optional}}};

// The student's exchanges.
inline constexpr Endpoint Check_Code{
    "Check_Code.php", Method::Post, {field::Code, field::Teacher, field::ID}};
inline constexpr Endpoint Get_Our_Teachers{"Get_Our_Teachers.php", Method::Post, {field::subj}};
inline constexpr Endpoint GetTeachers{
    "GetTeachers.php",
    Method::Post,
    {field::ID, {field::T_List, FieldKind::Numbered}, field::NumOfTeachers}};
// The month's marks are sent only when the option picked names a month (kMonthMarks below).
inline constexpr Endpoint Student_Mode{"Student_Mode.php",
                                       Method::Post,
                                       {{field::Quiz1, FieldKind::Optional},
                                        {field::Quiz2, FieldKind::Optional},
                                        {field::Quiz3, FieldKind::Optional},
                                        {field::Quiz4, FieldKind::Optional},
                                        {field::Exam, FieldKind::Optional},
                                        field::ID,
                                        field::Teacher}};
inline constexpr Endpoint Get_Announcements{
    "Get_Announcements.php", Method::Post, {field::teacher}};
inline constexpr Endpoint Read_Schedule{"Read_Schedule.php", Method::Post, {field::Teacher}};
inline constexpr Endpoint Get_Guide_Answers{
    "Get_Guide_Answers.php", Method::Post, {field::teacher}};
inline constexpr Endpoint Get_Exams_Answers{
    "Get_Exams_Answers.php", Method::Post, {field::teacher}};
inline constexpr Endpoint Get_Resources{"Get_Resources.php", Method::Post, {field::teacher}};
inline constexpr Endpoint Get_Videos{"Get_Videos.php", Method::Post, {field::teacher}};
inline constexpr Endpoint Get_Locations{"Get_Locations.php", Method::Post, {field::teacher}};
inline constexpr Endpoint Get_Contacts{"Get_Contacts.php", Method::Post, {field::teacher}};

// The staff's exchanges.
inline constexpr Endpoint Add_Student{
    "Add_Student.php",
    Method::Post,
    {field::Name, field::Phone_Number, field::Quiz, field::Center, field::AdminID}};
inline constexpr Endpoint ValidateID{"ValidateID.php", Method::Post, {field::ID, field::AdminID}};
// The third field repeats the column or assessment key that "UPDATEx" names.
inline constexpr Endpoint Update_Student{"Update_Student.php",
                                         Method::Post,
                                         {field::NewValue,
                                          field::UPDATEx,
                                          {field::UPDATEx, FieldKind::NamedByValue},
                                          field::AdminID,
                                          field::ID}};
inline constexpr Endpoint Get_Quiz{
    "Get_Quiz.php", Method::Post, {field::ID, field::AdminID, field::QuizNum}};
inline constexpr Endpoint Get_Exam{
    "Get_Exam.php", Method::Post, {field::ID, field::AdminID, field::ExamNum}};
inline constexpr Endpoint Retrieve_Record{"Retrieve_Record.php", Method::Get, {}}; // the diagnostic
inline constexpr Endpoint Upload_Announcements{
    "Upload_Announcements.php", Method::Post, {field::announcement, field::AdminID}};
// The announcements feed of a student runs it too, with the student's id as "AdminID".
inline constexpr Endpoint Remove_Announcement{
    "Remove_Announcement.php",
    Method::Post,
    {field::day, field::month, field::year, field::AdminID}};
inline constexpr Endpoint Upload_Answers{
    "Upload_Answers.php", Method::Post, {field::toUpload, field::AdminID, field::quizNum}};
inline constexpr Endpoint Upload_Exam_Answers{
    "Upload_Exam_Answers.php", Method::Post, {field::toUpload, field::AdminID, field::examNum}};
inline constexpr Endpoint Update_Schedule{
    "Update_Schedule.php", Method::Post, {field::AdminID, field::ScheduleLink}};
inline constexpr Endpoint Update_Resources{
    "Update_Resources.php", Method::Post, {field::toUpdate, field::AdminID}};
inline constexpr Endpoint Upload_Location{
    "Upload_Location.php", Method::Post, {field::AdminID, field::locAd}};
inline constexpr Endpoint index{"index.php", Method::Get, {}}; // the picture
// Every month's marks of the chosen teacher at once, for the student's whole-term screen.
inline constexpr Endpoint Get_All_Marks{
    "Get_All_Marks.php", Method::Post, {field::ID, field::Teacher}};
// The staff mark sheet: every student of the teacher with the mark of one key, and a save of
// many rows at once (every "ID" numbered, then every "Mark" in the same numbering).
inline constexpr Endpoint Get_Mark_Sheet{
    "Get_Mark_Sheet.php", Method::Post, {field::AdminID, field::Key}};
inline constexpr Endpoint Save_Mark_Sheet{"Save_Mark_Sheet.php",
                                          Method::Post,
                                          {field::AdminID,
                                           field::Key,
                                           field::Count,
                                           {field::ID, FieldKind::Numbered},
                                           {field::Mark, FieldKind::Numbered}}};
// The teacher's marks as CSV (a row per student, a column per key), and an import of such a
// sheet that writes every change or, with any bad row, nothing.
inline constexpr Endpoint Export_Marks{"Export_Marks.php", Method::Post, {field::AdminID}};
inline constexpr Endpoint Import_Marks{
    "Import_Marks.php", Method::Post, {field::AdminID, field::CSV}};
// Opened as an address, not an exchange: the student home's schedule button, with the chosen
// teacher in the query ("?teacher="); it leads to the schedule the teacher's staff published.
inline constexpr Endpoint Open_Schedule{"Open_Schedule.php", Method::Get, {}};
// Notifications: the server's public key (base64url) that a browser subscribes with, for any
// signed-in account; and the student's own subscriptions, kept ("Saved") and removed
// ("Deleted", or "Not Subscribed" when there was none at that endpoint).
inline constexpr Endpoint Get_Push_Key{"Get_Push_Key.php", Method::Post, {}};
inline constexpr Endpoint Save_Subscription{
    "Save_Subscription.php",
    Method::Post,
    {field::ID, field::endpoint, field::p256dh, field::auth}};
inline constexpr Endpoint Delete_Subscription{
    "Delete_Subscription.php", Method::Post, {field::ID, field::endpoint}};
} // namespace endpoint

// The largest marks file the app reads for "Import_Marks.php"; the server takes the upload of
// any such file whole, its "CSV" form-encoded at worst (every byte as three).
inline constexpr std::size_t kMostMarksFileBytes = std::size_t{1} << 20;

// Every endpoint above, once.
inline constexpr std::array kEndpoints{
    &endpoint::registration,
    &endpoint::Verify_Credentials,
    &endpoint::ForgotPassword,
    &endpoint::ChangePassword,
    &endpoint::Who_Am_I,
    &endpoint::Log_Out,
    &endpoint::Check_Code,
    &endpoint::Get_Our_Teachers,
    &endpoint::GetTeachers,
    &endpoint::Student_Mode,
    &endpoint::Get_Announcements,
    &endpoint::Read_Schedule,
    &endpoint::Get_Guide_Answers,
    &endpoint::Get_Exams_Answers,
    &endpoint::Get_Resources,
    &endpoint::Get_Videos,
    &endpoint::Get_Locations,
    &endpoint::Get_Contacts,
    &endpoint::Add_Student,
    &endpoint::ValidateID,
    &endpoint::Update_Student,
    &endpoint::Get_Quiz,
    &endpoint::Get_Exam,
    &endpoint::Retrieve_Record,
    &endpoint::Upload_Announcements,
    &endpoint::Remove_Announcement,
    &endpoint::Upload_Answers,
    &endpoint::Upload_Exam_Answers,
    &endpoint::Update_Schedule,
    &endpoint::Update_Resources,
    &endpoint::Upload_Location,
    &endpoint::index,
    &endpoint::Get_All_Marks,
    &endpoint::Get_Mark_Sheet,
    &endpoint::Save_Mark_Sheet,
    &endpoint::Export_Marks,
    &endpoint::Import_Marks,
    &endpoint::Open_Schedule,
    &endpoint::Get_Push_Key,
    &endpoint::Save_Subscription,
    &endpoint::Delete_Subscription,
};

// Replies the app reads as words, beyond those of its screens' own.
namespace reply {
// A login or a session check that did not sign anyone in: a wrong password, an unknown name, no
// session.
inline constexpr std::string_view NoMatch = "Not match found!";
// A login refused unchecked: the name had too many failed sign-ins from devices it never signed
// in on. The right password is then turned down too, so it must not read as a wrong one.
inline constexpr std::string_view SignInSlowed = "Sign-in slowed";
// The text of the 503 that password work is refused with while the server is too busy.
inline constexpr std::string_view ServerBusy = "Server busy, try again.";
} // namespace reply

// The endpoint of that name ("Verify_Credentials.php", no "/"), nullptr when the app calls none.
constexpr const Endpoint* findEndpoint(std::string_view name) {
    for (const Endpoint* e : kEndpoints)
        if (e->name() == name)
            return e;
    return nullptr;
}

// A field of a form as it was sent.
struct SentField {
    std::string_view name;
    std::string_view value;
};

// Whether the fields sent are the endpoint's, in its order: every Always field once, an
// Optional one at most once, a Numbered one as name0, name1, ... in turn, a NamedByValue one
// under the value of the field it follows, and nothing else.
bool followsCatalogue(const Endpoint& endpoint, std::span<const SentField> sent);

// The rows of a month's marks, in the order the marks screen shows them and the app sends
// them to "Student_Mode.php": each row's field carries that month's key of its assessment, and
// the reply's fields come back in the same order.
enum class MarkKind { Quiz, Exam };

struct MonthMark {
    std::string_view name; // the form field, and the name of the marks screen's label for it
    MarkKind kind;
    int number;             // the quiz's number within its month, 1 to 4; 0 for the exam
    std::string_view label; // what the marks screen writes before the mark
};

inline constexpr std::array<MonthMark, 5> kMonthMarks{{
    {field::Quiz1, MarkKind::Quiz, 1, "Quiz 1: "},
    {field::Quiz2, MarkKind::Quiz, 2, "Quiz 2: "},
    {field::Quiz3, MarkKind::Quiz, 3, "Quiz 3: "},
    {field::Quiz4, MarkKind::Quiz, 4, "Quiz 4: "},
    {field::Exam, MarkKind::Exam, 0, "Monthly Exam: "},
}};

} // namespace sabora::wire
