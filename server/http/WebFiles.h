#pragma once
// The built browser app, served from one folder: a URL path below the app's prefix becomes a
// file inside that folder with its content type. Nothing outside the folder is ever read: no
// "..", no absolute or empty segment, no hidden file, no symbolic link leading out, and no
// directory listing (a folder answers with its index.html, or not at all).
// Each file is read, hashed and compressed once per version of it (when it is first asked for
// after a change on disk), never per request: its ETag is a hash of its bytes, a matching
// If-None-Match gets 304 without a body, and a client that accepts gzip gets the compressed
// bytes whenever they are smaller.
#include "server/http/Http.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sabora::server {

struct WebFile {
    std::string body;
    std::string contentType;
    // Headers every reply of the app carries (no sniffing, revalidation before any cached copy
    // is used, a content policy that keeps the page's requests on its own origin) and the ETag.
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

    // The reply to a GET of request.path (as sent): the file, gzip-compressed when the request
    // accepts gzip and that is smaller, or 304 without a body when its If-None-Match names the
    // ETag of what it would get. Nothing where lookup gives nothing. Safe from any thread.
    std::optional<HttpReply> answer(const HttpRequest& request) const;

    // The type a file name's extension gives; application/octet-stream when unknown.
    static std::string contentTypeOf(std::string_view fileName);

private:
    struct Loaded;
    std::optional<std::filesystem::path> resolve(std::string_view relative) const;
    std::shared_ptr<const Loaded> load(std::string_view urlPath) const;

    std::filesystem::path m_root; // canonical
    // What was read of each file, by its real path; replaced when the file changes on disk.
    mutable std::mutex m_mutex;
    mutable std::map<std::filesystem::path, std::shared_ptr<const Loaded>> m_loaded;
};

// Whether an Accept-Encoding header lets a reply be gzip-compressed: "gzip" (or "x-gzip", or
// "*") listed with a weight above 0.
bool acceptsGzip(std::string_view acceptEncoding);

// Whether an If-None-Match header names `etag` (weakly compared, as that header is), or is "*".
bool namesETag(std::string_view ifNoneMatch, std::string_view etag);

// Percent-decoding of a URL path; nothing when an escape is malformed or decodes to a NUL, "/"
// or "\" (which would let one segment pass for several).
std::optional<std::string> decodeUrlPath(std::string_view path);

} // namespace sabora::server
