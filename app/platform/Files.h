#pragma once
// The user's files, as far as the user hands them over: a text the app gives as a file of a
// name it chooses (the browser's download), and a text file the user picks. A host without
// them says so, and the screens leave their controls out.
#include <cstddef>
#include <string>

namespace sabora {

// How the last pick went.
struct PickedFile {
    enum class State {
        None,    // no pick asked for, or its outcome already taken
        Waiting, // the user is choosing
        Done,    // chosen and read: name and text
        Cancelled,
        TooLarge, // larger than the pick allowed; not read
        Failed,   // could not be read
    };
    State state = State::None;
    std::string name;
    std::string text;
};

class UserFiles {
public:
    virtual ~UserFiles() = default;
    // Whether this host can save and pick files at all.
    virtual bool available() const { return false; }
    // Gives the text to the user as a file of that name and media type; false when the host
    // could not.
    virtual bool save(const std::string& /*fileName*/, const std::string& /*mediaType*/,
                      const std::string& /*text*/) {
        return false;
    }
    // Asks the user for a file: accept lists what the picker offers (".csv,text/csv"), and a
    // file over maxBytes is not read. A new pick replaces one still waiting.
    virtual void pick(const std::string& /*accept*/, std::size_t /*maxBytes*/) {}
    // The pick's outcome, read once a frame: Waiting while the user chooses; any other outcome
    // is handed over once, and the next call says None.
    virtual PickedFile taken() { return {}; }
};

} // namespace sabora
