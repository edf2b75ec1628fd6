/*
 * Passes saves and picks to the page's SaboraFiles object and turns the page's answer into a
 * PickedFile. The answer comes back in two steps, since its length isn't known beforehand:
 * js_files_taken() parks the text in SaboraFiles.held and returns its size, then js_files_held()
 * copies it into a buffer of that size. The two must run in that order, as BrowserFiles::taken()
 * does before parse() splits the copy.
 */
#include "hosts/web/BrowserFiles.h"

#include <emscripten.h>

#include <string_view>
#include <vector>

// clang-format off
EM_JS(int, js_files_save, (const char* name, const char* type, const char* text), {
    return SaboraFiles.save(UTF8ToString(name), UTF8ToString(type), UTF8ToString(text));
});
EM_JS(void, js_files_pick, (const char* accept, double maxBytes), {
    SaboraFiles.pick(UTF8ToString(accept), maxBytes);
});
// The outcome, kept by the page until read: its size in bytes with the terminating NUL.
EM_JS(int, js_files_taken, (), {
    SaboraFiles.held = SaboraFiles.taken();
    return lengthBytesUTF8(SaboraFiles.held) + 1;
});
EM_JS(void, js_files_held, (char* out, int size), { stringToUTF8(SaboraFiles.held, out, size); });
// clang-format on

namespace sabora::web {
namespace {

// "STATE\x1fNAME\x1fTEXT": the text last, whatever it holds.
PickedFile parse(std::string_view held) {
    const auto first = held.find('\x1f');
    const std::string_view state = held.substr(0, first);
    // A bare state such as "waiting" has no separator, so name and text stay empty.
    std::string_view rest = first == std::string_view::npos ? "" : held.substr(first + 1);
    // Just the first two separators cut: "done\x1fa.txt\x1fx\x1fy" gives the name "a.txt" and the
    // text "x\x1fy".
    const auto second = rest.find('\x1f');
    PickedFile out;
    out.name = std::string(rest.substr(0, second));
    if (second != std::string_view::npos)
        out.text = std::string(rest.substr(second + 1));
    using State = PickedFile::State;
    out.state = state == "waiting"     ? State::Waiting
                : state == "done"      ? State::Done
                : state == "cancelled" ? State::Cancelled
                : state == "toolarge"  ? State::TooLarge
                : state == "failed"    ? State::Failed
                                       : State::None;
    return out;
}

} // namespace

bool BrowserFiles::save(const std::string& fileName, const std::string& mediaType,
                        const std::string& text) {
    return js_files_save(fileName.c_str(), mediaType.c_str(), text.c_str()) != 0;
}

void BrowserFiles::pick(const std::string& accept, std::size_t maxBytes) {
    js_files_pick(accept.c_str(), static_cast<double>(maxBytes));
}

PickedFile BrowserFiles::taken() {
    const int size = js_files_taken();
    std::vector<char> held(static_cast<std::size_t>(size));
    js_files_held(held.data(), size);
    // The explicit length drops the terminating NUL, yet a NUL inside the picked text doesn't end
    // it early.
    return parse(std::string_view(held.data(), static_cast<std::size_t>(size - 1)));
}

} // namespace sabora::web
