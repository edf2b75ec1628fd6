/*
 * Runs one HTTP request on a libcurl easy handle, from its options to its final result. The
 * constructor configures the handle and adds it to the shared multi handle; from then on libcurl
 * calls onHeader, onBody and onProgress while the multi handle is driven. finish() closes the
 * request and sorts the outcome into success, HTTP error or transport error. A request that cannot
 * start ends in the same done state, so its holder needs no separate check.
 */
#include "hosts/common/CurlTransfer.h"

#include <algorithm>
#include <string_view>

namespace sabora {
namespace {

constexpr std::size_t kMaxReasonLength = 120;
constexpr long kMaxRedirects = 10;

// The reason phrase of a status line ("HTTP/1.1 404 Not Found"), kept printable and short
// because it ends up in the debug log.
std::string reasonPhrase(std::string_view statusLine) {
    // For "HTTP/1.1 404 Not Found" the spaces at 8 and 12 enclose the code, and the reason starts
    // at 13. A line without a second space has no reason.
    const auto code = statusLine.find(' ');
    if (code == std::string_view::npos)
        return {};
    const auto reason = statusLine.find(' ', code + 1);
    if (reason == std::string_view::npos)
        return {};
    std::string out;
    for (char c : statusLine.substr(reason + 1)) {
        if (out.size() == kMaxReasonLength)
            break;
        if (c == '\r' || c == '\n')
            break;
        // The cast keeps bytes from 0x80 up, which are negative where char is signed, from being
        // taken for control characters.
        out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? ' ' : c;
    }
    return out;
}

// Only whole mebibytes are shortened: 16777216 gives "16 MiB", 1500000 gives "1500000 bytes".
std::string sizeText(std::size_t bytes) {
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    if (bytes >= kMiB && bytes % kMiB == 0)
        return std::to_string(bytes / kMiB) + " MiB";
    return std::to_string(bytes) + " bytes";
}

} // namespace

CurlTransfer::CurlTransfer(std::shared_ptr<CurlMulti> multi, const std::string& address,
                           std::optional<std::string> postBody, const HttpLimits& limits)
    : m_multi(std::move(multi)), m_limits(limits), m_easy(curl_easy_init()) {
    if (!m_easy) {
        failToStart("could not create a request");
        return;
    }
    if (!configure(address, postBody)) {
        failToStart("could not set up the request for " + address);
        return;
    }
    // m_added records that the multi handle holds this easy handle; finish() and the destructor
    // call remove only then, which keeps the count of active transfers right.
    m_added = m_multi->add(m_easy.get());
    if (!m_added)
        failToStart("could not start the request for " + address);
}

CurlTransfer::~CurlTransfer() {
    // The handle has to leave the multi handle before m_easy cleans it up.
    if (m_added)
        m_multi->remove(m_easy.get());
}

CurlTransfer* CurlTransfer::of(CURL* easy) {
    // Reads back the `this` pointer that configure stored as the handle's private data.
    char* self = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, &self);
    return reinterpret_cast<CurlTransfer*>(self);
}

bool CurlTransfer::configure(const std::string& address,
                             const std::optional<std::string>& postBody) {
    CURL* easy = m_easy.get();
    bool ok = true;
    // After the first refused option the rest are skipped and configure returns false.
    // curl_easy_setopt is variadic, so each value must already have the exact type libcurl reads,
    // hence 1L and the casts.
    auto set = [&](CURLoption option, auto value) {
        ok = ok && curl_easy_setopt(easy, option, value) == CURLE_OK;
    };
    set(CURLOPT_PRIVATE, static_cast<void*>(this));
    set(CURLOPT_URL, address.c_str());
    // Only web addresses: a setting or a redirect must not reach files or other protocols.
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, kMaxRedirects);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_CONNECTTIMEOUT_MS, m_limits.connectTimeoutMs);
    set(CURLOPT_TIMEOUT_MS, m_limits.totalTimeoutMs);
    set(CURLOPT_ERRORBUFFER, m_curlError.data());
    // An empty cookie file turns the cookie engine on without reading or writing any file.
    set(CURLOPT_COOKIEFILE, "");
    set(CURLOPT_WRITEFUNCTION, &CurlTransfer::onBody);
    set(CURLOPT_WRITEDATA, static_cast<void*>(this));
    set(CURLOPT_HEADERFUNCTION, &CurlTransfer::onHeader);
    set(CURLOPT_HEADERDATA, static_cast<void*>(this));
    set(CURLOPT_XFERINFOFUNCTION, &CurlTransfer::onProgress);
    set(CURLOPT_XFERINFODATA, static_cast<void*>(this));
    set(CURLOPT_NOPROGRESS, 0L);
    // An empty string still makes a POST; only a missing body leaves libcurl's default, GET.
    if (postBody) {
        // The size goes first so that a body holding any byte is sent whole.
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postBody->size()));
        set(CURLOPT_COPYPOSTFIELDS, postBody->c_str());
    }
    return ok;
}

void CurlTransfer::failToStart(std::string why) {
    m_done = true;
    m_progress = 1;
    m_transportError = true;
    m_errorText = std::move(why);
}

void CurlTransfer::finish(CURLcode result) {
    if (m_done)
        return;
    // Taken out now rather than in the destructor, so a finished request that is still held no
    // longer counts as active.
    if (m_added) {
        m_multi->remove(m_easy.get());
        m_added = false;
    }
    m_done = true;
    m_progress = 1;
    if (result == CURLE_OK) {
        finishWithStatus();
        return;
    }
    m_transportError = true;
    // A reply cut short is not the reply: nothing of it is handed on.
    m_body.clear();
    // The size limit is checked first because libcurl reports it only as a failed write, which
    // would hide the real cause.
    if (m_tooLarge)
        m_errorText = "reply larger than " + sizeText(m_limits.maxBodyBytes) + "; dropped";
    else if (m_curlError[0] != '\0')
        m_errorText = m_curlError.data();
    else
        m_errorText = curl_easy_strerror(result);
}

void CurlTransfer::finishWithStatus() {
    long status = 0;
    curl_easy_getinfo(m_easy.get(), CURLINFO_RESPONSE_CODE, &status);
    // A status from 400 up is an error although the transfer succeeded; the body is kept, and the
    // text reads like "HTTP 404 Not Found".
    if (status < 400)
        return;
    m_httpError = true;
    m_errorText = "HTTP " + std::to_string(status);
    if (!m_reason.empty())
        m_errorText += " " + m_reason;
}

std::size_t CurlTransfer::onBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto& transfer = *static_cast<CurlTransfer*>(self);
    const std::size_t bytes = size * count;
    // Compares with the room left, which cannot wrap because the stored body never exceeds the
    // limit. With a limit of 100 and 90 bytes stored, 10 more fit and 11 end the transfer.
    if (bytes > transfer.m_limits.maxBodyBytes - transfer.m_body.size()) {
        transfer.m_tooLarge = true;
        return 0; // anything but `bytes` makes libcurl end the transfer with an error
    }
    transfer.m_body.append(data, bytes);
    return bytes;
}

std::size_t CurlTransfer::onHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto& transfer = *static_cast<CurlTransfer*>(self);
    const std::string_view line(data, size * count);
    // Each status line starts a new reply (after a redirect or a 100 Continue).
    if (line.starts_with("HTTP/"))
        transfer.m_reason = reasonPhrase(line);
    return size * count;
}

int CurlTransfer::onProgress(void* self, curl_off_t downloadTotal, curl_off_t downloaded,
                             curl_off_t, curl_off_t) {
    auto& transfer = *static_cast<CurlTransfer*>(self);
    // The total is 0 while the reply's length is unknown; progress then keeps its last value until
    // finish() sets it to 1.
    if (downloadTotal > 0) {
        const double fraction =
            static_cast<double>(downloaded) / static_cast<double>(downloadTotal);
        transfer.m_progress = std::clamp(fraction, 0.0, 1.0);
    }
    // Any other value would make libcurl abort the transfer.
    return 0;
}

} // namespace sabora
