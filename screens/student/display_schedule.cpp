#include "screens/student/display_schedule.h"

#include "app/Backend.h"
#include "app/UserContext.h"
#include "app/platform/Platform.h"
#include "wire/Text.h"

namespace sabora {
namespace {

// What follows each of a lesson's first parts: its name, then its start time.
constexpr const char* kAfterPart[] = {" From ", " To "};
constexpr const char* kBetweenLessons = " - ";

} // namespace

void display_schedule::start() {
    for (const Label* day : weekDays)
        m_dayNames.push_back(day ? day->text : std::string());
    run(Read_Schedule());
}

void display_schedule::ReadSchedule() {
    run(Read_Schedule());
}

Task display_schedule::Read_Schedule() {
    Form form;
    form.add(wire::field::Teacher, user().ChoosenTeacherName);
    Reply reply = co_await backend().checked(wire::endpoint::Read_Schedule, form, LoadingScreen);
    if (reply.failed)
        co_return;
    platform().log.write("WASAL HENNA");
    const auto days = splitReply(reply.text, '*');
    // Stops at the first day the reply lacks, or the first without a label.
    for (std::size_t d = 0; d < kDays && d < days.size() && d < weekDays.size() && weekDays[d];
         ++d) {
        weekDays[d]->text = m_dayNames[d] + (days[d].empty() ? kNoLessons : dayText(days[d]));
    }
}

std::string display_schedule::dayText(const std::string& dayField) {
    std::string out;
    const auto lessons = splitReply(dayField, '^');
    for (std::size_t i = 0; i < lessons.size(); ++i) {
        // Each part is followed by "@": the text after the last one is not a part.
        const auto parts = splitReply(lessons[i], '@');
        for (std::size_t p = 0; p + 1 < parts.size(); ++p) {
            out += parts[p];
            if (p < std::size(kAfterPart))
                out += kAfterPart[p];
        }
        if (i + 1 < lessons.size())
            out += kBetweenLessons;
    }
    return out;
}

} // namespace sabora
