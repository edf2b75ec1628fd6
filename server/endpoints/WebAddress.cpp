#include "server/endpoints/WebAddress.h"

#include "wire/Percent.h"
#include "wire/Separators.h"

#include <algorithm>
#include <cctype>

namespace sabora::server {
namespace {

// The cast matters: std::isalpha is undefined for a negative value, which a byte of UTF-8 text can
// be in a plain char.
bool isAlpha(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}
bool isAlnum(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// "tel:", "mailto:", "https:": letters, digits, "+" and "-" after a letter, then ":". A
// host with a port ("www.school.example:8080") is no scheme: no scheme the app opens has a dot.
bool startsWithScheme(std::string_view address) {
    const std::size_t colon = address.find(':');
    if (colon == std::string_view::npos || colon == 0 || !isAlpha(address.front()))
        return false;
    const std::string_view name = address.substr(0, colon);
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return isAlnum(c) || c == '+' || c == '-'; });
}

// "www.school.example", "school.example:8080": labels of letters, digits and hyphens between
// dots, at least one dot, an optional port.
bool isHostAndPort(std::string_view text) {
    const std::size_t colon = text.find(':');
    const std::string_view host = text.substr(0, colon);
    if (colon != std::string_view::npos) {
        const std::string_view port = text.substr(colon + 1);
        if (port.empty() || port.size() > 5 ||
            !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
    }
    // The search for a dot comes first because it also rules out an empty host, on which front()
    // and back() would be undefined. "St. Mary" has a dot and good ends but fails on its space.
    return host.find('.') != std::string_view::npos && isAlnum(host.front()) &&
           isAlnum(host.back()) && host.find("..") == std::string_view::npos &&
           std::all_of(host.begin(), host.end(),
                       [](char c) { return isAlnum(c) || c == '-' || c == '.'; });
}

// Where the host of an http or https address starts; npos for any other text.
std::size_t authorityStart(std::string_view address) {
    for (const std::string_view scheme : {"https://", "http://"})
        if (address.starts_with(scheme))
            return scheme.size();
    return std::string_view::npos;
}

} // namespace

std::string withWebScheme(std::string_view address) {
    if (address.empty() || startsWithScheme(address) ||
        !isHostAndPort(address.substr(0, address.find_first_of("/?#"))))
        return std::string(address);
    return "https://" + std::string(address);
}

void appendAddress(std::string& out, std::string_view typed, std::string_view separators) {
    const std::string address = withWebScheme(typed);
    const std::size_t authority = authorityStart(address);
    const std::size_t path =
        authority == std::string::npos
            ? address.size()
            : std::min(address.find_first_of("/?#", authority), address.size());
    appendClean(out, std::string_view(address).substr(0, path), separators);
    for (const char ch : std::string_view(address).substr(path)) {
        if (separators.find(ch) == std::string_view::npos)
            out += ch;
        else
            appendPercentEscape(out, static_cast<unsigned char>(ch));
    }
}

std::optional<std::string> redirectTarget(std::string_view published) {
    const std::string address = withWebScheme(published);
    const std::size_t authority = authorityStart(address);
    if (authority == std::string::npos || authority == address.size() ||
        std::string_view("/:?#").find(address[authority]) != std::string_view::npos)
        return std::nullopt;
    std::string out;
    for (const char ch : address) {
        const auto byte = static_cast<unsigned char>(ch);
        // Compared as unsigned, bytes from 0x80 up pass on to the escape below; as negative chars
        // they would be refused here.
        if (byte <= ' ' || byte == 0x7F)
            return std::nullopt;
        if (byte < 0x80)
            out += ch;
        else
            appendPercentEscape(out, byte);
    }
    return out;
}

} // namespace sabora::server
