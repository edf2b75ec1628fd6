#pragma once
// One HTTP request driven by a CurlMulti. The object is the request the app holds: destroying
// it takes the transfer out of the multi handle, which stops it.
#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include <curl/curl.h>

#include "app/platform/Http.h"
#include "hosts/common/CurlMulti.h"

namespace sabora {

struct HttpLimits {
    long connectTimeoutMs = 10'000;
    long totalTimeoutMs = 60'000;
    // A reply beyond this fails the request instead of filling memory.
    std::size_t maxBodyBytes = std::size_t{16} << 20;
};

class CurlTransfer final : public HttpRequest {
public:
    // Starts the request at once: a GET when `postBody` is empty, else a form POST.
    CurlTransfer(std::shared_ptr<CurlMulti> multi, const std::string& address,
                 std::optional<std::string> postBody, const HttpLimits& limits);
    ~CurlTransfer() override;
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    // The transfer behind an easy handle that the multi handle reported.
    static CurlTransfer* of(CURL* easy);
    // Called once when the multi handle reports the transfer ended.
    void finish(CURLcode result);

    bool done() const override { return m_done; }
    double progress() const override { return m_progress; }
    bool transportError() const override { return m_transportError; }
    bool httpError() const override { return m_httpError; }
    std::string errorText() const override { return m_errorText; }
    std::string body() const override { return m_body; }

private:
    struct EasyCleanup {
        void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
    };

    bool configure(const std::string& address, const std::optional<std::string>& postBody);
    void failToStart(std::string why);
    void finishWithStatus();
    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* self);
    static int onProgress(void* self, curl_off_t downloadTotal, curl_off_t downloaded,
                          curl_off_t uploadTotal, curl_off_t uploaded);

    std::shared_ptr<CurlMulti> m_multi;
    HttpLimits m_limits;
    std::unique_ptr<CURL, EasyCleanup> m_easy;
    bool m_added = false;
    std::array<char, CURL_ERROR_SIZE> m_curlError{};
    std::string m_reason; // reason phrase of the last status line
    bool m_tooLarge = false;

    bool m_done = false;
    double m_progress = 0;
    bool m_transportError = false;
    bool m_httpError = false;
    std::string m_errorText;
    std::string m_body;
};

} // namespace sabora
