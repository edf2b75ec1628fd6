#pragma once
// HTTP in the browser through emscripten_fetch. Every request goes to the page's own origin,
// so the browser sends the session cookie with it and script never sees that cookie; an address
// on any other origin fails as a transport error without leaving the page. The browser moves
// requests on between frames; poll() only forgets the ones that have ended.
#include <memory>
#include <string>
#include <vector>

#include "app/platform/Http.h"

namespace sabora::web {

struct FetchState;

class FetchHttp final : public Http {
public:
    static constexpr unsigned long kTimeoutMs = 60'000;
    static constexpr std::size_t kMaxBodyBytes = std::size_t{16} << 20;

    // `origin` is the page's own ("http://host:port"), without a trailing "/".
    explicit FetchHttp(std::string origin);
    ~FetchHttp() override;
    FetchHttp(const FetchHttp&) = delete;
    FetchHttp& operator=(const FetchHttp&) = delete;

    std::unique_ptr<HttpRequest> post(const std::string& address,
                                      const std::vector<FormField>& fields) override;
    // The browser keeps the server's cookies between visits of the page.
    bool keepsCookiesAcrossRuns() const override { return true; }
    std::unique_ptr<HttpRequest> get(const std::string& address) override;
    void abandon(std::unique_ptr<HttpRequest> request) override;
    void poll() override;
    int inFlight() const override;

private:
    std::unique_ptr<HttpRequest> start(const char* method, const std::string& address,
                                       std::string body);

    std::string m_origin;
    std::vector<std::shared_ptr<FetchState>> m_live;
};

} // namespace sabora::web
