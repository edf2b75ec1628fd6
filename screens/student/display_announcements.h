#pragma once
// Screen 11: the chosen teacher's announcements, newest first, each with its date.
#include <string>
#include <vector>

#include "app/Controller.h"
#include "app/Widgets.h"
#include "wire/Dates.h"

namespace sabora {

class announcements;

// One announcement of the feed.
struct TextsWithDates {
    Date MyDate; // a calendar day
    std::string txt;
};

class display_announcements : public Controller {
public:
    using Controller::Controller;

    std::vector<Panel*> announcements; // the layout's cards; never read or changed here
    std::vector<Label*> texts;         // the slots, filled newest first
    std::vector<TextsWithDates> MyTxts;
    TextsWithDates temp;
    Panel* LoadingScreen{};
    sabora::announcements* obj{}; // whose removal exchange the feed starts on opening

    void start() override;

    void DisplayAnnouncements();
    Task Display_Announcements();

private:
    // Reads the records of a reply into MyTxts; false when one is not "text%dd-MM-yyyy".
    bool readRecords(const std::string& reply);
    void showRecords();
};

} // namespace sabora
