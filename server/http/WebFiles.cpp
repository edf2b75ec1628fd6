#include "server/http/WebFiles.h"

#include <array>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "wire/Percent.h"

namespace sabora::server {
namespace {

namespace fs = std::filesystem;

struct TypeByExtension {
    std::string_view extension;
    std::string_view type;
};

constexpr std::array<TypeByExtension, 13> kTypes = {{
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".wasm", "application/wasm"},
    {".css", "text/css; charset=utf-8"},
    {".json", "application/json"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".svg", "image/svg+xml"},
    {".ico", "image/x-icon"},
    {".txt", "text/plain; charset=utf-8"},
    {".conf", "text/plain; charset=utf-8"},
}};

// A segment that may name a file or folder of the app.
bool acceptableSegment(std::string_view segment) {
    // Empty ("//"), ".", ".." and hidden names are refused alike.
    return !segment.empty() && segment.front() != '.';
}

bool within(const fs::path& root, const fs::path& candidate) {
    auto r = root.begin();
    auto c = candidate.begin();
    for (; r != root.end(); ++r, ++c) {
        if (c == candidate.end() || *r != *c)
            return false;
    }
    return true;
}

std::optional<std::string> readWhole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::pair<std::string, std::string>> replyHeaders() {
    return {
        {"X-Content-Type-Options", "nosniff"},
        {"Cache-Control", "no-cache"},
        {"Referrer-Policy", "no-referrer"},
        // The app reaches only its own server; WebAssembly needs its own compile permission.
        {"Content-Security-Policy",
         "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; "
         "style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; connect-src 'self'; "
         "object-src 'none'; base-uri 'none'; frame-ancestors 'none'; form-action 'none'"},
    };
}

} // namespace

std::optional<std::string> decodeUrlPath(std::string_view path) {
    // NUL and "\" are refused as they are and escaped; "/" only escaped, where it would join
    // two segments into one.
    if (path.find_first_of(std::string_view("\0\\", 2)) != std::string_view::npos)
        return std::nullopt;
    return percentDecode(path, Plus::Kept, std::string_view("\0/\\", 3));
}

WebFiles::WebFiles(const fs::path& root) {
    std::error_code error;
    m_root = fs::canonical(root, error);
    if (error || !fs::is_directory(m_root, error))
        throw std::invalid_argument("--web: " + root.string() + " is not a folder");
}

std::string WebFiles::contentTypeOf(std::string_view fileName) {
    const auto dot = fileName.rfind('.');
    if (dot != std::string_view::npos) {
        std::string extension;
        for (char c : fileName.substr(dot))
            extension += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        for (const auto& [known, type] : kTypes)
            if (extension == known)
                return std::string(type);
    }
    return "application/octet-stream";
}

std::optional<fs::path> WebFiles::resolve(std::string_view relative) const {
    fs::path path = m_root;
    bool folder = relative.empty() || relative.back() == '/';
    if (!relative.empty() && relative.back() == '/')
        relative.remove_suffix(1);
    while (!relative.empty()) {
        const auto slash = relative.find('/');
        const std::string_view segment = relative.substr(0, slash);
        if (!acceptableSegment(segment))
            return std::nullopt;
        path /= std::string(segment);
        relative =
            slash == std::string_view::npos ? std::string_view() : relative.substr(slash + 1);
    }
    std::error_code error;
    if (!folder && fs::is_directory(path, error))
        return std::nullopt; // "/app/x" for a folder x: no listing, and no guessing either
    if (folder)
        path /= "index.html";
    // Symbolic links are followed, but only to places inside the folder.
    const fs::path real = fs::canonical(path, error);
    if (error || !within(m_root, real) || !fs::is_regular_file(real, error))
        return std::nullopt;
    const auto size = fs::file_size(real, error);
    if (error || size > kMaxFileBytes)
        return std::nullopt;
    return real;
}

std::optional<WebFile> WebFiles::lookup(std::string_view urlPath) const {
    const auto query = urlPath.find_first_of("?#");
    if (query != std::string_view::npos)
        urlPath = urlPath.substr(0, query);
    if (!urlPath.starts_with(kPrefix))
        return std::nullopt;
    const auto relative = decodeUrlPath(urlPath.substr(kPrefix.size()));
    if (!relative)
        return std::nullopt;
    const auto file = resolve(*relative);
    if (!file)
        return std::nullopt;
    auto body = readWhole(*file);
    if (!body)
        return std::nullopt;
    return WebFile{std::move(*body), contentTypeOf(file->filename().string()), replyHeaders()};
}

} // namespace sabora::server
