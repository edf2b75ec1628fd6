#pragma once
// Screen 23: every month's marks of the chosen teacher at a glance, as a table and a chart,
// from one exchange.
#include <vector>

#include "app/Controller.h"
#include "app/Widgets.h"
#include "screens/student/MarksChart.h"

namespace sabora {

class All_Marks : public Controller {
public:
    using Controller::Controller;

    Label* Welcome{}; // the chosen teacher's display name is appended to its text
    Chart* Table{};
    Chart* MarksChart{};
    Label* Status{}; // no marks yet, or the marks could not be loaded
    Panel* LoadingScreen{};
    std::vector<marks::MonthMarks> Months; // the last reply's months

    static constexpr const char* kNoMarksYet = "No marks from this teacher yet.";
    static constexpr const char* kNotLoaded = "The marks could not be loaded.";

    void start() override;
    Task Get_All_Marks();

private:
    void showMonths();
};

} // namespace sabora
