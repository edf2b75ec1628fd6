#pragma once
// The built browser app, served from one folder: a URL path below the app's prefix becomes a
// file inside that folder with its content type. Nothing outside the folder is ever read: no
// "..", no absolute or empty segment, no hidden file, no symbolic link leading out, and no
// directory listing (a folder answers with its index.html, or not at all).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sabora::server {

struct WebFile {
    std::string body;
    std::string contentType;
    // Headers every reply of the app carries (no sniffing, no caching of a rebuilt app, and a
    // content policy that keeps the page's requests on its own origin).
    std::vector<std::pair<std::string, std::string>> headers;
};

class WebFiles {
public:
    static constexpr std::string_view kPrefix = "/app/";
    // Files above this size are not served (the app's files are a few hundred KiB).
    static constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t{64} << 20;

    // Throws std::invalid_argument when `root` is not a readable folder.
    explicit WebFiles(const std::filesystem::path& root);

    // `urlPath` is the request's path as sent, query included or not ("/app/sabora.wasm").
    // Nothing for a path outside the prefix, a refused path, or a file that is not there.
    std::optional<WebFile> lookup(std::string_view urlPath) const;

    // The type a file name's extension gives; application/octet-stream when unknown.
    static std::string contentTypeOf(std::string_view fileName);

private:
    std::optional<std::filesystem::path> resolve(std::string_view relative) const;

    std::filesystem::path m_root; // canonical
};

// Percent-decoding of a URL path; nothing when an escape is malformed or decodes to a NUL, "/"
// or "\" (which would let one segment pass for several).
std::optional<std::string> decodeUrlPath(std::string_view path);

} // namespace sabora::server
