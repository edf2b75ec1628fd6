#pragma once
// What the two record-editing screens of the staff (6 and 19) share: the id step, checked by the
// server before anything can be chosen, and the save of one new value of one column, each
// followed by a notice. Each screen says which panels follow the choice and whether it reloads.
#include <cstddef>
#include <string>

#include "app/Controller.h"
#include "app/Widgets.h"
#include "screens/staff/IdCheckNotice.h"

namespace sabora {

class StudentIdCheck : public Controller {
public:
    using Controller::Controller;

    TextField* IDField{};
    Panel* ChoicePanel{};
    Panel* DonePanel{};
    Panel* ErrorPanel{};
    Panel* LoadingScreen{};
    Label* ERROR{};
    Dropdown* Rows{};

    static constexpr double kNoticeSeconds = 1;
    static constexpr const char* kUnknownId = "ERROR";
    static constexpr const char* kIdNotFound = "ID Not found !";
    static constexpr const char* kNoAnswer = kIdCheckNoAnswer;
    static constexpr const char* kNotSaved = "Connection problem:\nnothing was saved.";
    // The server answered a save with a refusal: never told as a connection problem. A 400's
    // text says why, in the server's own short sentence, under kRefusedWhy.
    static constexpr const char* kRefusedWhy = "Refused: nothing was saved.\n";
    static constexpr const char* kRefused = "The server refused this:\nnothing was saved.";
    static constexpr const char* kSessionEnded = "Your session has ended:\nnothing was saved. "
                                                 "Log in again.";
    // A 400's text longer than this is no short sentence of our server's (a proxy's page).
    static constexpr std::size_t kMaxReasonChars = 160;
    static constexpr const char* kIdNotANumber = "The student id must be\na whole number.";

    void CallCheckID();

    // Unchecked, but a lost connection confirms nothing: the id stays typed and no reload
    // follows, so that the check can be made again, with a message that says why.
    Task CheckID();
    Task DoneUpdating();

protected:
    // The id was found and the choice is open.
    virtual void idAccepted() {}
    // Hides the panels that follow the choice.
    virtual void hideSteps() = 0;
    // After a notice that ends the edit: the screen that starts clean reopens itself.
    virtual void afterNotice() {}

    // Sends one new value of the column UPDATEx for the typed id, then DoneUpdating; a lost
    // connection or a refusal stores nothing, so everything typed stays there to send again.
    Task saveValue(std::string newValue, std::string column, std::string columnValue);

    // ErrorPanel with that message, for the notice's time.
    ShowFor errorNotice(std::string message);
};

} // namespace sabora
