/*
 * Keeps the app's addresses and its SMS number as text under fixed names, starting from built-in
 * defaults that later assignments replace. readConf() cuts a text into lines, setAssignment() cuts
 * a line into name and value, and set() checks the pair before storing it, so both routes obey the
 * same rules. Failures come back as error text, and an empty optional means success.
 */
#include "app/Settings.h"

#include <algorithm>

#include "wire/Text.h"

namespace sabora {
namespace {

bool isPhoneNumber(std::string_view value) {
    // The size test comes first because front() needs a non-empty view; it also refuses a lone
    // "+".
    if (value.size() < 2 || value.front() != '+')
        return false;
    return std::all_of(value.begin() + 1, value.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

bool isWebAddress(std::string_view value) {
    std::string_view rest;
    if (value.starts_with("http://"))
        rest = value.substr(7);
    else if (value.starts_with("https://"))
        rest = value.substr(8);
    else
        return false;
    if (rest.empty() || rest.front() == '/' || rest.front() == ':')
        return false;
    // Without the cast, bytes of UTF-8 letters would be negative where char is signed and would
    // count as control characters.
    return std::none_of(value.begin(), value.end(),
                        [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7F; });
}

Settings::Settings() {
    // Every name that get() is asked for needs an entry here, since get() dereferences the lookup
    // without checking it.
    m_values = {
        {std::string(kServerBaseAddress), "http://127.0.0.1:8080"},
        {std::string(kProbeAddress), "http://127.0.0.1:8080/"},
        {std::string(kScheduleImageAddress), "http://127.0.0.1:8080/Open_Schedule.php"},
        {std::string(kGroupPageAddress), "http://127.0.0.1:8080/group"},
        {std::string(kSmsRecipient), "+201000000000"},
    };
}

std::vector<std::string_view> Settings::names() {
    return {kServerBaseAddress, kProbeAddress, kScheduleImageAddress, kGroupPageAddress,
            kSmsRecipient};
}

const std::string& Settings::get(std::string_view name) const {
    return m_values.find(name)->second;
}

std::optional<std::string> Settings::set(std::string_view name, std::string_view value) {
    auto it = m_values.find(name);
    if (it == m_values.end())
        return "unknown setting \"" + std::string(name) + "\"";
    if (name == kSmsRecipient) {
        if (!isPhoneNumber(value))
            return "setting SmsRecipient must be a phone number in international form, like "
                   "+201000000000";
    } else if (!isWebAddress(value)) {
        return "setting " + std::string(name) + " must be an http:// or https:// address, got \"" +
               std::string(value) + "\"";
    } else if (name == kServerBaseAddress && value.find_first_of("?#") != std::string_view::npos) {
        // Endpoint names are appended to it.
        return "setting ServerBaseAddress must not hold a query or fragment (\"?\" or \"#\")";
    }
    // Reached only when all checks pass, so a refused value leaves the old one in place.
    it->second = std::string(value);
    return std::nullopt;
}

std::optional<std::string> Settings::setAssignment(std::string_view assignment) {
    const auto equals = assignment.find('=');
    if (equals == std::string_view::npos)
        return "expected Name=value, got \"" + std::string(assignment) + "\"";
    return set(trimBlanks(assignment.substr(0, equals)), trimBlanks(assignment.substr(equals + 1)));
}

std::optional<std::string> Settings::readConf(std::string_view text, std::string_view origin) {
    int lineNumber = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const auto line = trimBlanks(text.substr(0, end));
        // On a last line without a newline, end + 1 would wrap to 0 and the loop would read the
        // same text forever.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++lineNumber;
        if (line.empty() || line.front() == '#')
            continue;
        // Stops at the first bad line; values set by the lines before it stay.
        if (auto error = setAssignment(line))
            return std::string(origin) + ":" + std::to_string(lineNumber) + ": " + *error;
    }
    return std::nullopt;
}

} // namespace sabora
