/*
 * Runs a driver script against the headless app, line by line, and checks what the app shows. Each
 * line is first filled in with the scenario's variables; lines starting with # are handled here as
 * expectations, captures, waits, selections or comments, and the others go to the app as commands.
 * After a command the code takes a show of its own to learn the screen, and files the exchanges
 * the relay gained meanwhile in m_seen. Expectations about widgets, and captures from them, read
 * m_lastShow, which only a script's own show or an #await renews, so one of these has to come
 * first.
 */
#include "tests/e2e/Scenario.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <sstream>

namespace sabora::e2e {
namespace {

using Json = nlohmann::json;

// Real time a command may take: frame time is virtual, so only the network is slow.
constexpr std::chrono::seconds kCommandTime{120};
// Frames an #await may run: 10 s of frame time.
constexpr int kAwaitFrames = 600;

// A backward search from position 0 can match only at the very start.
bool startsWith(const std::string& s, const std::string& prefix) {
    return s.rfind(prefix, 0) == 0;
}

// Splits at the first space only, so the rest keeps its own spaces: "Total ~ 9 marks" gives
// "Total" and "~ 9 marks". Without a space the rest is empty.
std::pair<std::string, std::string> firstWord(const std::string& s) {
    const auto space = s.find(' ');
    if (space == std::string::npos)
        return {s, ""};
    return {s.substr(0, space), s.substr(space + 1)};
}

} // namespace

// "#select NAME TEXT": the driver's select of the option whose text is TEXT.
std::string Scenario::selectByText(const Json& shown, const std::string& what, const Step& step) {
    const auto [name, text] = firstWord(what);
    const auto& widgets = shown["widgets"];
    if (!widgets.contains(name)) {
        ADD_FAILURE() << step.where() << ": no dropdown " << name;
        return {};
    }
    const auto options = widgets[name].value("options", std::vector<std::string>{});
    const auto at = std::find(options.begin(), options.end(), text);
    if (at == options.end()) {
        ADD_FAILURE() << step.where() << ": " << name << " offers no " << text << " in "
                      << Json(options).dump();
        return {};
    }
    // The position sent counts from 0: with the options A, B and C, the text B becomes "select
    // NAME 1". Of equal texts the first is taken. The empty string returned above means the
    // failure is already recorded.
    return "select " + name + " " + std::to_string(at - options.begin());
}

namespace {

// The app, driven one command at a time.
class App {
public:
    // The server address and the probe address both lead to the school. Standard error goes to a
    // file, which keeps it apart from the answers that send() reads.
    App(School& school, const std::string& errors)
        : m_child(test::Launch({SABORA_BINARY, "--headless", "--set",
                                "ServerBaseAddress=" + school.address(), "--set",
                                "ProbeAddress=" + school.address() + "/", "--set",
                                "ScheduleImageAddress=https://school.example/schedule.png", "--set",
                                "GroupPageAddress=https://school.example/group"})
                      .input(test::Stream::pipe())
                      .output(test::Stream::pipe())
                      .errors(test::Stream::file(errors))) {}

    // Commands and answers go in step, one line each. Without an answer in time this throws and
    // ends the script, because a late line would be taken for the answer to the next command.
    std::string send(const std::string& command) {
        m_child.write(command + "\n");
        std::string answer;
        if (!m_child.readOutputLine(answer, kCommandTime))
            throw std::runtime_error("the app gave no answer to: " + command);
        return answer;
    }
    // The answer to quit is read but not judged; the result is the exit status, which run()
    // expects to be 0.
    int finish() {
        m_child.write("quit\n");
        std::string answer;
        m_child.readOutputLine(answer, kCommandTime);
        m_child.closeInput();
        return m_child.wait();
    }

private:
    test::ChildProcess m_child;
};

} // namespace

// An unset name gives an empty string, which lets a test check that a script captured something.
std::string Scenario::get(const std::string& name) const {
    const auto it = m_vars.find(name);
    return it == m_vars.end() ? std::string() : it->second;
}

// With MARK set to 9.5, "#expect Total = ${MARK}" becomes "#expect Total = 9.5". Values are not
// searched for further names, and a "${" without a closing brace is copied as it stands. A name
// without a value fails the test and leaves nothing in its place.
std::string Scenario::substitute(const std::string& line) const {
    std::string out;
    for (std::size_t i = 0; i < line.size();) {
        if (line.compare(i, 2, "${") == 0) {
            const auto end = line.find('}', i);
            if (end != std::string::npos) {
                const std::string name = line.substr(i + 2, end - i - 2);
                if (!m_vars.count(name))
                    ADD_FAILURE() << "no value for ${" << name << "}";
                out += get(name);
                i = end + 1;
                continue;
            }
        }
        out += line[i++];
    }
    return out;
}

void Scenario::run(const std::string& script) {
    std::istringstream text(test::readFile(std::string(SABORA_E2E_SCRIPTS) + "/" + script));
    // Stops before the app starts, so a script without text cannot pass by doing nothing.
    ASSERT_FALSE(text.str().empty()) << "no script " << script;
    test::TempDir dir;
    // Each script gets a new app process; what carries over to the next script is the school and
    // this object's members. The folder is declared before the app and so outlives it, as the
    // error file must.
    App app(m_school, dir.path() + "/errors");

    Json opened = Json::array(); // opened addresses that our own `show`s took in
    Json current;                // the screen as our own last `show` saw it
    // Besides giving the screen number, this renews `current`, where #select looks up its options,
    // and gathers the opened addresses so that the script's next show can still report them.
    auto screenNow = [&]() {
        current = Json::parse(app.send("show"));
        for (const auto& a : current["opened"])
            opened.push_back(a);
        return current.value("screen", -1);
    };
    int screen = screenNow();
    // True from a refused command until "#expect refused" accounts for it. The next command, or
    // the script's end, fails while it is still set.
    bool refusalUnchecked = false;
    Step step{script, 0};
    for (std::string raw; std::getline(text, raw);) {
        // Counted before blank lines and comments are skipped, so the number matches the line in
        // the script.
        ++step.line;
        // Filling in comes before the line's kind is known, so a "${NAME}" in a comment needs a
        // value too.
        const std::string line = substitute(raw);
        if (line.find_first_not_of(" \t") == std::string::npos)
            continue;
        if (startsWith(line, "#expect ")) {
            if (line == "#expect refused") {
                EXPECT_TRUE(startsWith(m_lastAnswer, "!")) << step.where() << ": " << m_lastAnswer;
                refusalUnchecked = false;
            } else {
                expect(line.substr(8), step);
            }
            continue;
        }
        if (startsWith(line, "#capture ")) {
            capture(line.substr(9), step);
            continue;
        }
        if (startsWith(line, "#await ")) {
            // Frame by frame until the widget is (or is no longer) on view: a message shown
            // for a few seconds once a reply is in, caught before it goes.
            const auto [name, state] = firstWord(line.substr(7));
            bool reached = false;
            for (int i = 0; i < kAwaitFrames && !reached; ++i) {
                // Taken before the frame runs, so that the exchanges from this index on are the
                // ones made during it.
                const std::size_t before = m_school.relay().count();
                app.send("frames 1");
                const int after = screenNow();
                const auto all = m_school.relay().exchanges();
                for (std::size_t k = before; k < all.size(); ++k)
                    m_seen.push_back({screen, after, all[k]});
                screen = after;
                const auto& widgets = current["widgets"];
                // A widget missing from the show does not count, not even as hidden. The test
                // comes after a frame, so at least one frame runs even if the state already holds.
                reached = widgets.contains(name) &&
                          widgets[name].value("visible", false) == (state == "shown");
            }
            EXPECT_TRUE(reached) << step.where() << ": " << name << " never " << state;
            // The last frame's show now stands for the script's own, so expectations can follow an
            // #await directly. `opened` already holds this show's addresses.
            m_lastShow = current;
            m_lastShow["opened"] = opened;
            opened = Json::array();
            continue;
        }
        std::string command = line;
        if (startsWith(line, "#select ")) {
            command = selectByText(current, line.substr(8), step);
            if (command.empty())
                continue;
        } else if (line[0] == '#') {
            // Any other line starting with # is a comment.
            continue;
        }
        EXPECT_FALSE(refusalUnchecked) << step.where() << ": refused: " << m_lastAnswer;
        const std::size_t before = m_school.relay().count();
        m_lastAnswer = app.send(command);
        refusalUnchecked = startsWith(m_lastAnswer, "!");
        // A refusal starts with "!" and is not JSON, so it must not reach the parser; the earlier
        // show stays in place.
        if (line == "show" && !refusalUnchecked) {
            m_lastShow = Json::parse(m_lastAnswer);
            for (const auto& a : m_lastShow["opened"])
                opened.push_back(a);
            // Addresses from our own shows come first and the script's after them. Clearing the
            // list then keeps them from being reported again by the next show.
            m_lastShow["opened"] = opened;
            opened = Json::array();
        } else if (line == "log" && !refusalUnchecked) {
            m_lastLog = Json::parse(m_lastAnswer)["log"].get<std::vector<std::string>>();
        }
        const int after = screenNow();
        const auto all = m_school.relay().exchanges();
        // Both screens are kept because a command may change the screen while its exchange runs;
        // the coverage test accepts a match with either.
        for (std::size_t i = before; i < all.size(); ++i)
            m_seen.push_back({screen, after, all[i]});
        screen = after;
    }
    // The check before each command cannot see a refusal of the last one, so it is repeated here.
    EXPECT_FALSE(refusalUnchecked) << step.where() << ": refused: " << m_lastAnswer;
    EXPECT_EQ(app.finish(), 0) << script << ": " << test::readFile(dir.path() + "/errors");
}

// The pointer leads into m_lastShow and is good only until the next show replaces it. Null means
// the failure is already recorded.
const Json* Scenario::widget(const std::string& name, const Step& step) const {
    const auto& widgets = m_lastShow["widgets"];
    if (!widgets.contains(name)) {
        ADD_FAILURE() << step.where() << ": no widget " << name << " on screen "
                      << m_lastShow.value("screen", -1);
        return nullptr;
    }
    return &widgets[name];
}

// The first word picks the kind of check; a word that is none of the special subjects is taken as
// a widget's name. A failed ASSERT leaves only this function, and the script goes on.
void Scenario::expect(const std::string& what, const Step& step) {
    const auto [subject, rest] = firstWord(what);
    if (subject == "screen") {
        EXPECT_EQ(m_lastShow.value("screen", -1), std::stoi(rest)) << step.where();
        return;
    }
    if (subject == "opened") {
        const auto& all = m_lastShow["opened"];
        EXPECT_NE(std::find(all.begin(), all.end(), Json(rest)), all.end())
            << step.where() << ": " << rest << " not in " << all.dump();
        return;
    }
    if (subject == "reply") {
        const auto [endpoint, test] = firstWord(rest);
        // Skips the word between the endpoint and the text: "Who_Am_I.php ~ 1001" looks for
        // "1001".
        const std::string needle = firstWord(test).second;
        const auto all = m_school.relay().exchanges();
        // Searched from the back, so an endpoint called several times is judged by its latest
        // reply. Exchanges of earlier scripts on the same school count as well.
        const auto last = std::find_if(all.rbegin(), all.rend(),
                                       [&](const Exchange& e) { return e.path == "/" + endpoint; });
        ASSERT_NE(last, all.rend()) << step.where() << ": no exchange with " << endpoint;
        EXPECT_NE(last->reply.find(needle), std::string::npos)
            << step.where() << ": " << endpoint << " replied \"" << last->reply << "\"";
        return;
    }
    if (subject == "drawn") {
        // "drawn KIND COLOUR in X Y W H": the last drawing pass drew a shape of that kind and
        // colour lying wholly inside the box (a chart's month, say).
        std::istringstream in(rest);
        std::string kind, colour, within;
        double x = 0, y = 0, w = 0, h = 0;
        in >> kind >> colour >> within >> x >> y >> w >> h;
        ASSERT_TRUE(in && within == "in") << step.where() << ": unknown expectation " << what;
        const auto& drawn = m_lastShow["drawn"];
        // In the box 10 20 100 50, a shape at 15 25 sized 30 by 20 fits, as its far corner 45 45
        // is within 110 70. One that is 100 wide ends at 115 and does not.
        const bool found = std::any_of(drawn.begin(), drawn.end(), [&](const Json& d) {
            return d.value("kind", "") == kind && d.value("colour", "") == colour &&
                   d.value("x", -1.0) >= x && d.value("y", -1.0) >= y &&
                   d.value("x", 0.0) + d.value("w", 0.0) <= x + w &&
                   d.value("y", 0.0) + d.value("h", 0.0) <= y + h;
        });
        // Shapes of the right kind and colour wherever they lie, so that a failure shows where
        // they were drawn instead.
        Json alike = Json::array();
        for (const Json& d : drawn)
            if (d.value("kind", "") == kind && d.value("colour", "") == colour)
                alike.push_back(d);
        EXPECT_TRUE(found) << step.where() << ": no " << kind << " " << colour << " inside " << x
                           << " " << y << " " << w << " " << h << " among " << alike.dump();
        return;
    }
    if (subject == "log") {
        const std::string needle = firstWord(rest).second;
        const bool found = std::any_of(m_lastLog.begin(), m_lastLog.end(), [&](auto& l) {
            return l.find(needle) != std::string::npos;
        });
        EXPECT_TRUE(found) << step.where() << ": no log line holds " << needle << " in "
                           << Json(m_lastLog).dump();
        return;
    }
    const auto [verb, value] = firstWord(rest);
    // The star works with "~" only; with another verb the subject, star included, is looked up as
    // a widget's name.
    if (subject.back() == '*' && verb == "~") {
        // Some widget whose name starts so: an entry of a list, wherever it landed.
        const std::string prefix = subject.substr(0, subject.size() - 1);
        bool found = false;
        for (const auto& [name, w] : m_lastShow["widgets"].items())
            found = found || (startsWith(name, prefix) &&
                              w.value("text", "").find(value) != std::string::npos);
        EXPECT_TRUE(found) << step.where() << ": no " << subject << " holds " << value;
        return;
    }
    const Json* w = widget(subject, step);
    if (!w)
        return;
    const std::string text = w->value("text", "");
    if (verb == "=") {
        EXPECT_EQ(text, value) << step.where() << ": " << subject;
    } else if (verb == "~") {
        EXPECT_NE(text.find(value), std::string::npos)
            << step.where() << ": " << subject << " is \"" << text << "\"";
    } else if (verb == "!~") {
        EXPECT_EQ(text.find(value), std::string::npos)
            << step.where() << ": " << subject << " is \"" << text << "\"";
    } else if (verb == "has" || verb == "selected") {
        const auto options = w->value("options", std::vector<std::string>{});
        if (verb == "has") {
            EXPECT_NE(std::find(options.begin(), options.end(), value), options.end())
                << step.where() << ": " << subject << " holds " << Json(options).dump();
        } else {
            const int at = w->value("selected", -1);
            // A position outside the options counts as an empty text, so "#expect NAME selected"
            // with nothing after it checks that no option is chosen.
            const bool inside = at >= 0 && at < static_cast<int>(options.size());
            EXPECT_EQ(inside ? options[static_cast<std::size_t>(at)] : "", value) << step.where();
        }
    } else if (verb == "shown" || verb == "hidden") {
        EXPECT_EQ(w->value("visible", false), verb == "shown") << step.where() << ": " << subject;
    } else if (verb == "enabled" || verb == "disabled") {
        EXPECT_EQ(w->value("interactable", false), verb == "enabled")
            << step.where() << ": " << subject;
    } else {
        ADD_FAILURE() << step.where() << ": unknown expectation " << what;
    }
}

// The form is "VAR HOW NAME". "reply" stores the endpoint's latest reply whole, "digits" the first
// run of digits in a widget's text, and any other word the widget's full text.
void Scenario::capture(const std::string& what, const Step& step) {
    std::istringstream in(what);
    std::string var, how, name;
    in >> var >> how >> name;
    if (how == "reply") {
        const auto all = m_school.relay().exchanges();
        const auto last = std::find_if(all.rbegin(), all.rend(),
                                       [&](const Exchange& e) { return e.path == "/" + name; });
        // On failure the variable keeps its earlier value, if it had one.
        ASSERT_NE(last, all.rend()) << step.where() << ": no exchange with " << name;
        m_vars[var] = last->reply;
        return;
    }
    const Json* w = widget(name, step);
    if (!w)
        return;
    std::string text = w->value("text", "");
    if (how == "digits") {
        std::smatch m;
        // Only the first run is taken: "Student 1001, group 3" gives "1001". Without digits the
        // test fails and the variable becomes empty.
        const bool found = std::regex_search(text, m, std::regex(R"(\d+)"));
        EXPECT_TRUE(found) << step.where() << ": no digits in \"" << text << "\"";
        text = found ? m.str() : "";
    }
    m_vars[var] = text;
}

} // namespace sabora::e2e
