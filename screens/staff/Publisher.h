#pragma once
// What the staff publishing screens share: one checked POST of the signed-in staff member's
// "AdminID" with the published value, under the loading overlay, then a confirmation. The
// screens differ only in what their table row says.
#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

#include "app/Controller.h"
#include "app/Widgets.h"

namespace sabora {

class Form;

// Where a form field's value comes from.
enum class FieldSource { AdminID, Value, Choice };

struct PublishField {
    const char* name = nullptr; // nullptr: the form ends before this field
    FieldSource source = FieldSource::Value;
};

// What happens after a save that no error flag marks as failed.
enum class AfterSave {
    ConfirmAndReload, // the done panel for a while, then a fresh copy of the screen
    LogAndConfirm,    // the reply goes to the debug log, the done panel shows, the form stays
};

struct PublishRule {
    const char* endpoint;
    std::array<PublishField, 3> fields; // in the order they are sent
    AfterSave after;
};

// The table of the publishing screens.
namespace publishing {
inline constexpr double kConfirmSeconds = 2.0;

inline constexpr PublishRule kQuizAnswer{"Upload_Answers.php",
                                         {{{"toUpload", FieldSource::Value},
                                           {"AdminID", FieldSource::AdminID},
                                           {"quizNum", FieldSource::Choice}}},
                                         AfterSave::ConfirmAndReload};
inline constexpr PublishRule kExamAnswer{"Upload_Exam_Answers.php",
                                         {{{"toUpload", FieldSource::Value},
                                           {"AdminID", FieldSource::AdminID},
                                           {"examNum", FieldSource::Choice}}},
                                         AfterSave::ConfirmAndReload};
inline constexpr PublishRule kSchedule{
    "Update_Schedule.php",
    {{{"AdminID", FieldSource::AdminID}, {"ScheduleLink", FieldSource::Value}}},
    AfterSave::ConfirmAndReload};
inline constexpr PublishRule kResource{
    "Update_Resources.php",
    {{{"toUpdate", FieldSource::Value}, {"AdminID", FieldSource::AdminID}}},
    AfterSave::LogAndConfirm};
inline constexpr PublishRule kLocation{
    "Upload_Location.php",
    {{{"AdminID", FieldSource::AdminID}, {"locAd", FieldSource::Value}}},
    AfterSave::ConfirmAndReload};

// Two texts joined by a separator (wire/Separators.h), with no escaping: a separator typed into
// either text goes into the value unchanged.
std::string joined(std::string_view first, char separator, std::string_view second);

// True when every field holds at least one character (a blank counts).
bool allFilled(std::initializer_list<const TextField*> fields);
} // namespace publishing

class Publisher : public Controller {
public:
    using Controller::Controller;

protected:
    // The form of a rule, its fields in the rule's order.
    Form publishForm(const PublishRule& rule, const std::string& value, const std::string& choice);
    // The publishing task: sends the form, and on success does what the rule says after it.
    Task publish(const PublishRule& rule, std::string value, std::string choice,
                 Panel* loadingScreen, Panel* donePanel);
    // Gives the input focus to one field of the screen, taking it from every other.
    void giveFocus(TextField& field);
};

} // namespace sabora
