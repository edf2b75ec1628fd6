/*
 * Splits a form body into names and values, decodes each, and answers lookups by scanning the
 * fields from the front. require builds on find, and text and integer build on require, so a
 * missing field gets the same 400 from all three. The views that find and require return point
 * into the Form's own strings and must not outlive them.
 */
#include "server/common/Form.h"

#include "server/common/Refusal.h"
#include "wire/Percent.h"
#include "wire/Text.h"

#include <algorithm>

namespace sabora::server {
namespace {

// ASCII with nothing escaped, no '+' and no NUL reads as it stands, and is well formed.
bool plainAscii(std::string_view part) {
    for (const char c : part) {
        // char may be signed, and a byte such as 0xC3 would then be negative and slip past the
        // 0x80 test.
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '%' || byte == '+' || byte == 0 || byte >= 0x80)
            return false;
    }
    return true;
}

std::string decode(std::string_view part) {
    if (plainAscii(part))
        return std::string(part);
    std::optional<std::string> out = percentDecode(part, Plus::Blank);
    if (!out)
        throw badRequest("Malformed form encoding.");
    // Checked after decoding, since escapes can hide both faults: "%00" becomes a NUL, and
    // "%C3%28" is broken UTF-8 while "%C3%A9" is a valid letter.
    if (!isValidUtf8(*out) || out->find('\0') != std::string::npos)
        throw badRequest("Form text must be UTF-8 without NUL characters.");
    return std::move(*out);
}

} // namespace

Form Form::parse(std::string_view body) {
    Form form;
    // Room for a request's usual fields at once; a body of many '&' grows as it parses.
    const auto pairs = static_cast<std::size_t>(std::count(body.begin(), body.end(), '&')) + 1;
    form.m_fields.reserve(std::min<std::size_t>(pairs, 16));
    while (!body.empty()) {
        const std::size_t amp = body.find('&');
        // With no '&' left, amp is npos and substr takes the whole rest. "a=1&&b=2" yields an
        // empty pair in the middle, which is skipped.
        const std::string_view pair = body.substr(0, amp);
        body = amp == std::string_view::npos ? std::string_view() : body.substr(amp + 1);
        if (pair.empty())
            continue;
        // Split before decoding, so an escaped "%3D" stays part of its name or value. "a=b=c"
        // gives a the value "b=c", and a bare "a" gets an empty value.
        const std::size_t eq = pair.find('=');
        if (eq == std::string_view::npos)
            form.m_fields.emplace_back(decode(pair), std::string());
        else
            form.m_fields.emplace_back(decode(pair.substr(0, eq)), decode(pair.substr(eq + 1)));
    }
    return form;
}

std::optional<std::string_view> Form::find(std::string_view name) const {
    for (const auto& [key, value] : m_fields)
        if (key == name)
            return value;
    return std::nullopt;
}

std::string_view Form::require(std::string_view name) const {
    // Tests presence, not content: a field sent with an empty value is returned as an empty view.
    if (auto v = find(name))
        return *v;
    throw badRequest("Missing field " + std::string(name) + ".");
}

std::string Form::text(std::string_view name, std::size_t maxCharacters) const {
    const std::string_view v = require(name);
    if (characterCount(v) > maxCharacters)
        throw badRequest("Field " + std::string(name) + " is longer than " +
                         std::to_string(maxCharacters) + " characters.");
    return std::string(v);
}

std::int32_t Form::integer(std::string_view name) const {
    if (auto n = parseInt32(require(name)))
        return *n;
    throw badRequest("Field " + std::string(name) + " must be a whole number.");
}

} // namespace sabora::server
