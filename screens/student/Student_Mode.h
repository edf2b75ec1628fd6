#pragma once
// Screen 3: the student's four quiz marks and monthly exam mark of one month, from the chosen
// teacher.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "app/Controller.h"
#include "app/Widgets.h"
#include "wire/Endpoints.h"

namespace sabora {

class Student_Mode : public Controller {
public:
    using Controller::Controller;

    Label* Quiz1{};
    Label* Quiz2{};
    Label* Quiz3{};
    Label* Quiz4{};
    Label* Exam{};
    Label* Welcome{}; // the user's name is appended to its text
    Panel* DataPanel{};
    Panel* LoadingScreen{};
    Dropdown* Choices{};
    std::vector<std::string> QuizesNames; // the 40 quiz keys, filled on opening
    std::vector<std::string> ExamsNames;  // the 10 exam keys, filled on opening
    Button* Fix{};
    Panel* ErrorPanel{}; // a read that failed says why, over the bare labels it leaves
    Label* ErrorText{};

    static constexpr double kMessageSeconds = 2.0;
    static constexpr const char* kConnectionFailed = "Connection failed, please try again.";
    // The server answered with a refusal: no connection problem to try again for.
    static constexpr const char* kSessionEnded = "Your session has ended, please log in again.";
    static constexpr const char* kRefused = "The marks could not be read, please try again.";

    // The month picker is read by its option texts: this one, and the months below.
    static constexpr std::string_view kNoMonth = "Select Month";
    // The option text of month n is at index n - 1.
    static constexpr std::array<std::string_view, 10> kMonths{
        "1st Month", "2nd Month", "3rd Month", "4th Month", "5th Month",
        "6th Month", "7th Month", "8th Month", "9th Month", "10th Month"};

    void start() override;

    void CallSendPHP();
    // Only the month picked last fills the labels: an answer to an earlier pick that comes
    // later is logged and left unread.
    Task SendToPHP();

private:
    // The key that the row of the month's marks sends for month n.
    const std::string& monthKey(const wire::MonthMark& mark, int n) const;
    unsigned m_picks = 0;
};

// The label of each row of the month's marks (wire::kMonthMarks), in the rows' order.
inline constexpr std::array<Label * Student_Mode::*, wire::kMonthMarks.size()> kMonthMarkLabels{
    &Student_Mode::Quiz1, &Student_Mode::Quiz2, &Student_Mode::Quiz3, &Student_Mode::Quiz4,
    &Student_Mode::Exam};
static_assert(std::find(kMonthMarkLabels.begin(), kMonthMarkLabels.end(), nullptr) ==
                  kMonthMarkLabels.end(),
              "every row of the month's marks has its label");

} // namespace sabora
