#pragma once
// Screen 10: staff publish a dated announcement and ask the server to drop old ones. The
// students' feed links an instance of its own and starts its removal exchange each time it
// opens.
#include <string>

#include "app/Controller.h"
#include "app/Widgets.h"

namespace sabora {

struct Date;

class announcements : public Controller {
public:
    using Controller::Controller;

    TextField* textfield{};
    Panel* DonePanel{};
    Panel* ErrorPanel{};
    Button* ClearAnnouncements{}; // the clear button; held, never read or changed
    Panel* LoadingScreen{};
    Button* PublishButton{}; // usable only while the text field holds more than blanks
    Panel* ConfirmPanel{};   // asks before the old announcements are cleared

    static constexpr double kPanelSeconds = 2.0;
    static constexpr const char* kClearOld = "Clear Old";

    void start() override;

    // An announcement of blanks only is not sent.
    void UploadAnnouncement();
    void RemoveAnnouncements();
    // Bound to the text field's changes: the publish button follows what is typed.
    void CheckText();
    // The clear button asks first; only the confirmation clears.
    void AskToClear();
    void ConfirmClear();
    void CancelClear();

    Task upload_announcement();
    Task remove_announcement();

    // The published value: the text as typed, "%", and the date as dd-MM-yyyy.
    static std::string publishedValue(const std::string& text, const Date& date);
};

} // namespace sabora
