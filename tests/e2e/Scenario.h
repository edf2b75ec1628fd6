#pragma once
// Runs a driver script of tests/e2e/scripts through the real app against a School, one
// command at a time, and checks what the app shows against the script's own expectations.
//
// A script is the driver's commands plus comment lines the driver never sees:
//   #expect screen 8                   the last `show` was on screen 8
//   #expect NAME = TEXT                the widget's text is TEXT (labels, fields, buttons)
//   #expect NAME ~ TEXT                ... holds TEXT;  NAME !~ TEXT: does not
//   #expect PREFIX* ~ TEXT             some widget whose name starts with PREFIX holds TEXT
//   #expect NAME has TEXT              a dropdown holds the option TEXT
//   #expect NAME selected TEXT         a dropdown's selected option is TEXT
//   #expect NAME shown | hidden        visible or not
//   #expect NAME enabled | disabled    interactable or not
//   #expect opened TEXT                TEXT was opened since the previous `show`
//   #expect log ~ TEXT                 a line of the last `log` holds TEXT
//   #expect drawn KIND COLOUR in X Y W H   the last `show` drew a shape of that kind ("rect")
//                                      and colour wholly inside the box
//   #expect refused                    the last command was answered with "!"
//   #expect reply ENDPOINT ~ TEXT      the server's last reply to ENDPOINT holds TEXT
//   #capture VAR = NAME                remembers the widget's text as ${VAR}
//   #capture VAR digits NAME           ... the first run of digits in it
//   #capture VAR reply ENDPOINT        ... the server's last reply to ENDPOINT
//   #await NAME shown | hidden         runs frames (and shows) until it is so, at most 10 s;
//                                      the #expect lines after it read that screen
//   #select NAME TEXT                  the driver's `select` of the option whose text is TEXT
// ${VAR} anywhere in a line is replaced by the scenario's value. A command answered with "!"
// fails the scenario unless the next line expects it.
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/e2e/School.h"

namespace sabora::e2e {

// An exchange as the app made it, with the screens shown before and after the command during
// which it reached the server.
struct SeenExchange {
    int screenBefore = -1;
    int screenAfter = -1;
    Exchange exchange;
};

class Scenario {
public:
    explicit Scenario(School& school) : m_school(school) {}

    void set(const std::string& name, std::string value) { m_vars[name] = std::move(value); }
    std::string get(const std::string& name) const;

    // Runs the script in a fresh app; failures are reported to the running test.
    void run(const std::string& script);

    const std::vector<SeenExchange>& seen() const { return m_seen; }

private:
    struct Step {
        std::string script;
        int line;
        std::string where() const { return script + ":" + std::to_string(line); }
    };
    std::string substitute(const std::string& line) const;
    void expect(const std::string& what, const Step& step);
    void capture(const std::string& what, const Step& step);
    static std::string selectByText(const nlohmann::json& shown, const std::string& what,
                                    const Step& step);
    const nlohmann::json* widget(const std::string& name, const Step& step) const;

    School& m_school;
    std::map<std::string, std::string> m_vars;
    std::vector<SeenExchange> m_seen;
    nlohmann::json m_lastShow;
    std::vector<std::string> m_lastLog;
    std::string m_lastAnswer;
};

} // namespace sabora::e2e
