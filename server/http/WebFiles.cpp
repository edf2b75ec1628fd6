#include "server/http/WebFiles.h"

#include <openssl/evp.h>
#include <zlib.h>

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

constexpr std::array<TypeByExtension, 14> kTypes = {{
    {".html", "text/html; charset=utf-8"},
    {".webmanifest", "application/manifest+json"},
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
        // Every file, the page and the worker's script above all, is checked with the server
        // (a 304 when unchanged) before a stored copy is used: the names carry no version, so
        // a copy kept fresh for a while could pair one build's script with another's module.
        {"Cache-Control", "no-cache"},
        {"Referrer-Policy", "no-referrer"},
        // The app reaches only its own server; WebAssembly needs its own compile permission.
        {"Content-Security-Policy",
         "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; "
         "style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; connect-src 'self'; "
         "object-src 'none'; base-uri 'none'; frame-ancestors 'none'; form-action 'none'"},
    };
}

// A strong validator: the first 128 bits of the bytes' SHA-256, in hex and quotes.
std::string etagOf(std::string_view bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string tag = "\"";
    for (unsigned int i = 0; i < 16 && i < length; ++i) {
        tag += kHex[digest[i] >> 4];
        tag += kHex[digest[i] & 0xf];
    }
    return tag + '"';
}

// The gzip form of bytes at zlib's best compression.
std::string gzipped(std::string_view bytes) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) !=
        Z_OK)
        throw std::runtime_error("zlib: deflateInit2 failed");
    struct End {
        z_stream& s;
        ~End() { deflateEnd(&s); }
    } end{stream};
    std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END)
        throw std::runtime_error("zlib: deflate did not finish");
    out.resize(stream.total_out);
    return out;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// Calls each(item) for the comma-separated items of a header, blanks around them trimmed.
template <typename Each> void forEachItem(std::string_view header, Each each) {
    while (!header.empty()) {
        const auto comma = header.find(',');
        each(trimmed(header.substr(0, comma)));
        header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
    }
}

// A weight ("q=0.5") is zero when all its digits are.
bool zeroWeight(std::string_view parameters) {
    bool zero = false;
    while (!parameters.empty()) {
        const auto semicolon = parameters.find(';');
        const auto parameter = trimmed(parameters.substr(0, semicolon));
        parameters = semicolon == std::string_view::npos ? std::string_view()
                                                         : parameters.substr(semicolon + 1);
        if (parameter.size() < 2 || (parameter[0] != 'q' && parameter[0] != 'Q') ||
            parameter[1] != '=')
            continue;
        zero = parameter.substr(2).find_first_not_of("0.") == std::string_view::npos;
    }
    return zero;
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

struct WebFiles::Loaded {
    fs::file_time_type written;
    std::uintmax_t size = 0;
    std::string contentType;
    std::string body;
    std::string etag;
    std::string gzipBody; // empty when compressing made nothing smaller
    std::string gzipETag;
};

std::shared_ptr<const WebFiles::Loaded> WebFiles::load(std::string_view urlPath) const {
    const auto query = urlPath.find_first_of("?#");
    if (query != std::string_view::npos)
        urlPath = urlPath.substr(0, query);
    if (!urlPath.starts_with(kPrefix))
        return nullptr;
    const auto relative = decodeUrlPath(urlPath.substr(kPrefix.size()));
    if (!relative)
        return nullptr;
    const auto file = resolve(*relative);
    if (!file)
        return nullptr;
    std::error_code error;
    const auto written = fs::last_write_time(*file, error);
    const auto size = fs::file_size(*file, error);
    if (error)
        return nullptr;
    {
        const std::lock_guard lock(m_mutex);
        if (const auto it = m_loaded.find(*file);
            it != m_loaded.end() && it->second->written == written && it->second->size == size)
            return it->second;
    }
    // Read and compressed outside the lock: the other files are served meanwhile.
    auto body = readWhole(*file);
    if (!body)
        return nullptr;
    auto loaded = std::make_shared<Loaded>();
    loaded->written = written;
    loaded->size = size;
    loaded->contentType = contentTypeOf(file->filename().string());
    loaded->etag = etagOf(*body);
    if (auto packed = gzipped(*body); packed.size() < body->size()) {
        // The compressed form is another representation, so it has a tag of its own.
        loaded->gzipETag = loaded->etag.substr(0, loaded->etag.size() - 1) + "-gzip\"";
        loaded->gzipBody = std::move(packed);
    }
    loaded->body = std::move(*body);
    const std::lock_guard lock(m_mutex);
    m_loaded[*file] = loaded;
    return loaded;
}

std::optional<WebFile> WebFiles::lookup(std::string_view urlPath) const {
    const auto loaded = load(urlPath);
    if (!loaded)
        return std::nullopt;
    WebFile file{loaded->body, loaded->contentType, replyHeaders()};
    file.headers.emplace_back("ETag", loaded->etag);
    return file;
}

std::optional<HttpReply> WebFiles::answer(const HttpRequest& request) const {
    const auto loaded = load(request.path);
    if (!loaded)
        return std::nullopt;
    const bool packed = !loaded->gzipBody.empty() && acceptsGzip(request.acceptEncoding);
    const std::string& etag = packed ? loaded->gzipETag : loaded->etag;
    HttpReply reply;
    reply.contentType = loaded->contentType;
    reply.headers = replyHeaders();
    reply.headers.emplace_back("ETag", etag);
    if (!loaded->gzipBody.empty())
        reply.headers.emplace_back("Vary", "Accept-Encoding");
    if (!request.ifNoneMatch.empty() && namesETag(request.ifNoneMatch, etag)) {
        reply.status = 304;
        // The transport would say 0, which a cache could take for the stored copy's length;
        // a 304 may only carry the length of the 200 it stands for.
        reply.headers.emplace_back(
            "Content-Length", std::to_string((packed ? loaded->gzipBody : loaded->body).size()));
        return reply;
    }
    if (packed)
        reply.headers.emplace_back("Content-Encoding", "gzip");
    reply.body = packed ? loaded->gzipBody : loaded->body;
    return reply;
}

bool acceptsGzip(std::string_view acceptEncoding) {
    std::optional<bool> gzip;
    std::optional<bool> any;
    forEachItem(acceptEncoding, [&](std::string_view item) {
        const auto semicolon = item.find(';');
        const auto coding = trimmed(item.substr(0, semicolon));
        const bool allowed =
            semicolon == std::string_view::npos || !zeroWeight(item.substr(semicolon + 1));
        if (equalsNoCase(coding, "gzip") || equalsNoCase(coding, "x-gzip"))
            gzip = allowed;
        else if (coding == "*")
            any = allowed;
    });
    return gzip.value_or(any.value_or(false));
}

bool namesETag(std::string_view ifNoneMatch, std::string_view etag) {
    if (trimmed(ifNoneMatch) == "*")
        return true;
    const auto opaque = [](std::string_view tag) {
        return tag.starts_with("W/") ? tag.substr(2) : tag;
    };
    bool named = false;
    forEachItem(ifNoneMatch,
                [&](std::string_view item) { named = named || opaque(item) == opaque(etag); });
    return named;
}

} // namespace sabora::server
