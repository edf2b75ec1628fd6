#pragma once
// What the staff publishing screens share: one checked POST of the signed-in staff member's
// "AdminID" with the published value, under the loading overlay, then a confirmation. The
// screens differ only in what their table row says.
#include <initializer_list>
#include <string>
#include <string_view>

#include "app/Controller.h"
#include "app/Widgets.h"
#include "wire/Endpoints.h"

namespace sabora {

class Form;

// What happens after a save that no error flag marks as failed.
enum class AfterSave {
    ConfirmAndReload, // the done panel for a while, then a fresh copy of the screen
    LogAndConfirm,    // the reply goes to the debug log, the done panel shows, the form stays
};

// The form is the endpoint's fields in the catalogue's order: "AdminID" carries the staff
// member's id, the value field the published value, the choice field the option picked.
struct PublishRule {
    const wire::Endpoint& endpoint;
    std::string_view valueField;
    std::string_view choiceField; // empty: the screen has no choice
    AfterSave after;
};

// The table of the publishing screens.
namespace publishing {
inline constexpr double kConfirmSeconds = 2.0;

inline constexpr PublishRule kQuizAnswer{wire::endpoint::Upload_Answers, wire::field::toUpload,
                                         wire::field::quizNum, AfterSave::ConfirmAndReload};
inline constexpr PublishRule kExamAnswer{wire::endpoint::Upload_Exam_Answers, wire::field::toUpload,
                                         wire::field::examNum, AfterSave::ConfirmAndReload};
inline constexpr PublishRule kSchedule{
    wire::endpoint::Update_Schedule, wire::field::ScheduleLink, {}, AfterSave::ConfirmAndReload};
inline constexpr PublishRule kResource{
    wire::endpoint::Update_Resources, wire::field::toUpdate, {}, AfterSave::LogAndConfirm};
inline constexpr PublishRule kLocation{
    wire::endpoint::Upload_Location, wire::field::locAd, {}, AfterSave::ConfirmAndReload};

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
    // The form of a rule, its fields in the endpoint's order.
    Form publishForm(const PublishRule& rule, const std::string& value, const std::string& choice);
    // The publishing task: sends the form, and on success does what the rule says after it.
    Task publish(const PublishRule& rule, std::string value, std::string choice,
                 Panel* loadingScreen, Panel* donePanel);
    // Gives the input focus to one field of the screen, taking it from every other.
    void giveFocus(TextField& field);
};

} // namespace sabora
