#pragma once
// HTTP over libcurl's multi interface: requests never block, and poll() moves them all on once
// per frame. All requests of one CurlHttp share one cookie jar, kept in memory only. A request
// object may outlive its CurlHttp; it then simply never moves on.
#include <memory>
#include <string>
#include <vector>

#include "app/platform/Http.h"
#include "hosts/common/CurlTransfer.h"

namespace sabora {

class CurlHttp final : public Http {
public:
    // Throws std::runtime_error when libcurl cannot be set up.
    explicit CurlHttp(HttpLimits limits = {});
    ~CurlHttp() override;
    CurlHttp(const CurlHttp&) = delete;
    CurlHttp& operator=(const CurlHttp&) = delete;

    std::unique_ptr<HttpRequest> post(const std::string& address,
                                      const std::vector<FormField>& fields) override;
    std::unique_ptr<HttpRequest> get(const std::string& address) override;
    void abandon(std::unique_ptr<HttpRequest> request) override;
    void poll() override;
    int inFlight() const override;

    // Waits up to `milliseconds` of real time for network activity, so that a driver whose
    // frames take no real time still lets replies arrive. Returns at once when nothing runs.
    void waitForActivity(int milliseconds);

private:
    std::shared_ptr<CurlMulti> m_multi;
    HttpLimits m_limits;
    std::vector<std::unique_ptr<HttpRequest>> m_abandoned;
};

} // namespace sabora
