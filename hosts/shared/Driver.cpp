/*
 * Turns lines of text into inputs and frames of the running app, and its state back into text.
 * execute picks the method by the line's first word; type, click and select look up a widget on
 * the current screen, pass it to the input functions and let `answer` word the outcome. They run
 * no frame themselves: frames, wait and settle do, through the host. show joins the screen's
 * widgets with what the host recorded in its last drawing pass, so a script runs a frame after an
 * input before it looks at the drawing.
 */
#include "hosts/shared/Driver.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "app/App.h"
#include "app/Input.h"
#include "wire/Dates.h"
#include "wire/Text.h"

namespace sabora {
namespace {

using Json = nlohmann::ordered_json;

// 60 frames a second for 60 minutes of 60 seconds: 216000 frames.
constexpr long kMaxFrames = 60L * 60 * 60; // an hour of frame time in one command

// Splits at the first space only, so "a  b" gives "a" and " b", and a lone word gives an empty
// rest. Both parts point into `line` and live no longer than its text.
std::pair<std::string_view, std::string_view> word(std::string_view line) {
    const auto space = line.find(' ');
    if (space == std::string_view::npos)
        return {line, {}};
    return {line.substr(0, space), line.substr(space + 1)};
}

// The whole text must be the number: "12x", "+5", an empty text and a value too big for long are
// refused. "-3" passes, so callers check the range.
std::optional<long> wholeNumber(std::string_view text) {
    text = trimBlanks(text);
    long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// from_chars also reads "inf" and "nan", so the value is checked for being finite before callers
// compute frames from it.
std::optional<double> seconds(std::string_view text) {
    text = trimBlanks(text);
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value) || value < 0)
        return std::nullopt;
    return value;
}

const char* kindName(WidgetKind kind) {
    switch (kind) {
    case WidgetKind::Label:
        return "label";
    case WidgetKind::TextField:
        return "textfield";
    case WidgetKind::Dropdown:
        return "dropdown";
    case WidgetKind::Button:
        return "button";
    case WidgetKind::Panel:
        return "panel";
    case WidgetKind::Chart:
        return "chart";
    }
    // Reached only by a value outside the enum. With no default case, the compiler can warn when a
    // new kind is not handled.
    return "widget";
}

// A masked field shows one "*" per character: its secret never leaves the app.
std::string fieldText(const TextField& field) {
    return field.masked ? std::string(characterCount(field.text), '*') : field.text;
}

// Three keys are common to all kinds, and the kind adds its own. The casts rely on kind() matching
// the widget's real class. The ordered JSON type prints keys in the order they are set here.
Json describe(const Widget& w) {
    Json j;
    j["kind"] = kindName(w.kind());
    j["visible"] = w.visible();
    j["shown"] = w.shown();
    switch (w.kind()) {
    case WidgetKind::Label:
        j["text"] = static_cast<const Label&>(w).text;
        break;
    case WidgetKind::TextField: {
        const auto& f = static_cast<const TextField&>(w);
        j["interactable"] = f.interactable;
        j["text"] = fieldText(f);
        break;
    }
    case WidgetKind::Dropdown: {
        const auto& d = static_cast<const Dropdown&>(w);
        j["interactable"] = d.interactable;
        j["options"] = d.options;
        j["selected"] = d.selected;
        break;
    }
    case WidgetKind::Button: {
        const auto& b = static_cast<const Button&>(w);
        j["interactable"] = b.interactable;
        j["text"] = b.caption;
        break;
    }
    case WidgetKind::Panel:
        break;
    case WidgetKind::Chart:
        j["text"] = static_cast<const Chart&>(w).description;
        break;
    }
    return j;
}

// The picture rectangles are whole pixels as a rule; those print as integers.
Json coordinate(float value) {
    // 12.0 prints as 12, while 12.5 stays a fraction. The bound keeps the cast within a 32-bit
    // long, and a value that is not finite is left to the JSON library, which prints null.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e9f)
        return static_cast<long>(value);
    return value;
}

std::string colourText(const Colour& c) {
    // Room for "#", eight hex digits and the closing zero. Opaque red prints as "#ff0000"; with
    // alpha 128 it is "#ff000080".
    char text[10];
    if (c.a == 255)
        std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
    else
        std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", c.r, c.g, c.b, c.a);
    return text;
}

const char* alignName(TextAt::Align align) {
    switch (align) {
    case TextAt::Align::Start:
        return "start";
    case TextAt::Align::Centre:
        return "centre";
    case TextAt::Align::End:
        return "end";
    }
    return "start";
}

// A chart's shape as a `drawn` entry; its "kind" key tells it from a picture's entry.
Json describeShape(const Shape& shape) {
    if (const auto* r = std::get_if<FilledRect>(&shape))
        return {{"kind", "rect"},
                {"x", coordinate(r->where.x)},
                {"y", coordinate(r->where.y)},
                {"w", coordinate(r->where.w)},
                {"h", coordinate(r->where.h)},
                {"colour", colourText(r->colour)}};
    if (const auto* l = std::get_if<Line>(&shape))
        return {{"kind", "line"},
                {"x1", coordinate(l->from.x)},
                {"y1", coordinate(l->from.y)},
                {"x2", coordinate(l->to.x)},
                {"y2", coordinate(l->to.y)},
                {"width", coordinate(l->width)},
                {"colour", colourText(l->colour)}};
    // The last alternative is taken without a test: a new kind of shape needs its own branch
    // above, or std::get throws here.
    const auto& t = std::get<TextAt>(shape);
    return {{"kind", "text"},
            {"x", coordinate(t.at.x)},
            {"y", coordinate(t.at.y)},
            {"text", t.text},
            {"size", coordinate(t.size)},
            {"align", alignName(t.align)},
            {"colour", colourText(t.colour)}};
}

// Texts that are not valid UTF-8 are printed with replacement characters, never dropped.
std::string dump(const Json& j) {
    // The indent of -1 keeps the JSON on one line, as the one-line answer requires; line breaks
    // inside texts are escaped.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// What the driver says when the core's input door refuses an input, by verb.
struct Refusals {
    const char* wrongKind;
    const char* hidden;
    const char* notInteractable;
};
constexpr Refusals kTypeRefusals{"is not a text field", "cannot be typed into now",
                                 "cannot be typed into now"};
constexpr Refusals kClickRefusals{"is not a button", "is hidden", "is not interactable"};
constexpr Refusals kSelectRefusals{"is not a dropdown", "cannot be changed now",
                                   "cannot be changed now"};

// The answer line to an input the door took or refused. A select answers NoOption itself, as
// only it knows the option count.
std::string answer(input::Outcome outcome, std::string_view name, const Refusals& refusals,
                   int screen) {
    // Ends in a space so that the refusal follows directly: ! "Name" is hidden.
    const std::string quoted = "\"" + std::string(name) + "\" ";
    switch (outcome) {
    case input::Outcome::Taken:
        return "ok";
    case input::Outcome::NoWidget:
        return "! no widget " + quoted + "on screen " + std::to_string(screen);
    case input::Outcome::WrongKind:
        return "! " + quoted + refusals.wrongKind;
    case input::Outcome::Hidden:
        return "! " + quoted + refusals.hidden;
    case input::Outcome::NotInteractable:
        return "! " + quoted + refusals.notInteractable;
    case input::Outcome::NoOption:
        break;
    }
    return "! " + quoted + "has no such option";
}

} // namespace

const Driver::Verb Driver::kVerbs[] = {
    {"type", &Driver::type},        {"click", &Driver::click}, {"select", &Driver::select},
    {"frames", &Driver::frames},    {"wait", &Driver::wait},   {"settle", &Driver::settle},
    {"show", &Driver::showCommand}, {"log", &Driver::log},     {"push", &Driver::push},
    {"date", &Driver::date},        {"quit", &Driver::quit},
};

std::optional<std::string> Driver::execute(std::string_view line) {
    // std::getline leaves the "\r" of a CRLF script on the line; kept, it would end up in typed
    // text.
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (trimBlanks(line).empty() || trimBlanks(line).front() == '#')
        return std::nullopt;
    // The untrimmed line is split, to keep typed text exact, so a verb must start in the first
    // column.
    const auto [verb, rest] = word(line);
    for (const Verb& v : kVerbs)
        if (v.name == verb)
            return (this->*v.run)(rest);
    if (auto host = m_hostCommands.find(verb); host != m_hostCommands.end())
        return host->second(rest);
    return "! unknown command \"" + std::string(verb) + "\"";
}

std::string Driver::type(std::string_view rest) {
    // The text is the rest of the line after the one space that follows the name, kept exactly.
    const auto [name, text] = word(rest);
    return answer(input::type(m_app.screen().find(name), std::string(text)), name, kTypeRefusals,
                  m_app.shownScreen());
}

std::string Driver::click(std::string_view rest) {
    // The whole rest is the name, so it may hold spaces; type and select end the name at the first
    // one.
    const auto name = trimBlanks(rest);
    return answer(input::tap(m_app.screen().find(name)), name, kClickRefusals, m_app.shownScreen());
}

std::string Driver::select(std::string_view rest) {
    const auto [name, indexText] = word(trimBlanks(rest));
    Widget* w = m_app.screen().find(name);
    // A text that is no whole number is no option either.
    const auto outcome = input::select(w, wholeNumber(indexText).value_or(-1));
    // The cast relies on input::select answering NoOption only for a dropdown that exists.
    if (outcome == input::Outcome::NoOption)
        return "! no option " + std::string(trimBlanks(indexText)) + " in \"" + std::string(name) +
               "\" (" + std::to_string(static_cast<Dropdown*>(w)->options.size()) + " options)";
    return answer(outcome, name, kSelectRefusals, m_app.shownScreen());
}

void Driver::runFrames(long count) {
    // The flag is checked before each frame, so nothing runs once a quit was taken.
    for (long i = 0; i < count && !m_quit; ++i)
        m_host.runFrame(kFrameSeconds);
}

std::string Driver::frames(std::string_view rest) {
    const auto count = wholeNumber(rest);
    if (!count || *count < 0 || *count > kMaxFrames)
        return "! frames needs a count from 0 to " + std::to_string(kMaxFrames);
    runFrames(*count);
    return "ok";
}

std::string Driver::wait(std::string_view rest) {
    const auto s = seconds(rest);
    // The same hour as for frames: 216000 / 60 = 3600 seconds at most.
    if (!s || *s > static_cast<double>(kMaxFrames) * kFrameSeconds)
        return "! wait needs a number of seconds";
    // Rounds up to whole frames: 0.51 s is 30.6 frames, so 31 run. The small subtraction absorbs
    // floating-point noise, which could otherwise turn exactly 30 frames into 31; 0 s runs none.
    runFrames(static_cast<long>(std::ceil(*s / kFrameSeconds - 1e-6)));
    return "ok";
}

std::string Driver::settle(std::string_view) {
    // At least one frame, so that a screen opened by the last click is shown.
    const long limit = static_cast<long>(kSettleLimitSeconds / kFrameSeconds);
    // The limit is 60 s at 60 frames a second, 3600 frames. The app is asked after each one, so
    // the command ends at the first settled frame.
    for (long i = 0; i < limit; ++i) {
        m_host.runFrame(kFrameSeconds);
        if (m_app.settled())
            return "ok";
    }
    return m_app.settled() ? "ok" : "! still busy after 60 s of frame time";
}

std::string Driver::show() {
    Json widgets = Json::object();
    // Keyed by name: if two widgets shared one, only the later would be listed.
    for (const Widget* w : m_app.screen().widgets())
        widgets[w->name()] = describe(*w);
    Json drawn = Json::array();
    for (const auto& d : m_host.lastDrawn())
        drawn.push_back({{"x", coordinate(d.where.x)},
                         {"y", coordinate(d.where.y)},
                         {"w", coordinate(d.where.w)},
                         {"h", coordinate(d.where.h)},
                         {"picture_w", d.pictureWidth},
                         {"picture_h", d.pictureHeight}});
    // Shapes follow all the pictures, so `drawn` does not tell which of a picture and a shape was
    // drawn first.
    for (const Shape& shape : m_host.lastShapes())
        drawn.push_back(describeShape(shape));
    Json j;
    j["screen"] = m_app.shownScreen();
    j["name"] = std::string(m_app.screen().name());
    j["widgets"] = std::move(widgets);
    j["opened"] = m_host.takeOpened();
    j["drawn"] = std::move(drawn);
    return dump(j);
}

std::string Driver::showCommand(std::string_view) {
    return show();
}

std::string Driver::log(std::string_view) {
    Json j;
    j["log"] = m_host.takeLogLines();
    return dump(j);
}

std::string Driver::push(std::string_view rest) {
    // The text is kept exactly and may be empty: "push message" alone raises a message with an
    // empty sender.
    const auto [what, text] = word(rest);
    if (what == "token") {
        m_host.raisePushToken(std::string(text));
        return "ok";
    }
    if (what == "message") {
        m_host.raisePushMessage(std::string(text));
        return "ok";
    }
    return "! push needs \"token TEXT\" or \"message SENDER\"";
}

std::string Driver::date(std::string_view rest) {
    const auto parsed = parseDdMmYyyy(trimBlanks(rest));
    // A refused day leaves the host's date untouched.
    if (!parsed)
        return "! date needs a real day as DD-MM-YYYY";
    m_host.setDate(*parsed);
    return "ok";
}

std::string Driver::quit(std::string_view) {
    // Only raises the flag: this command still gets its answer, and the loop feeding lines must
    // check quitRequested.
    m_quit = true;
    return "ok";
}

} // namespace sabora
