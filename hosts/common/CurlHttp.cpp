/*
 * Hands out libcurl requests that share one multi handle, and moves them on from poll(). There the
 * multi handle reports each easy handle that ended, CurlTransfer::of finds its request, and
 * finish() records the outcome for whoever holds it.
 */
#include "hosts/common/CurlHttp.h"

#include <algorithm>

#include "app/platform/PercentEncoding.h"

namespace sabora {

CurlHttp::CurlHttp(HttpLimits limits) : m_multi(std::make_shared<CurlMulti>()), m_limits(limits) {}

// Abandoned requests go first, while the multi handle they were added to still exists.
CurlHttp::~CurlHttp() {
    m_abandoned.clear();
}

std::unique_ptr<HttpRequest> CurlHttp::post(const std::string& address,
                                            const std::vector<FormField>& fields) {
    return std::make_unique<CurlTransfer>(m_multi, address, encodeForm(fields), m_limits);
}

std::unique_ptr<HttpRequest> CurlHttp::get(const std::string& address) {
    return std::make_unique<CurlTransfer>(m_multi, address, std::nullopt, m_limits);
}

// Destroying a running request would stop it, so it is kept here until it ends. A null or finished
// one is simply destroyed on return.
void CurlHttp::abandon(std::unique_ptr<HttpRequest> request) {
    if (request && !request->done())
        m_abandoned.push_back(std::move(request));
}

void CurlHttp::poll() {
    m_multi->perform([](CURL* easy, CURLcode result) {
        if (CurlTransfer* transfer = CurlTransfer::of(easy))
            transfer->finish(result);
    });
    // Runs after perform, so a request that ended in this very poll is already marked done and
    // goes now.
    std::erase_if(m_abandoned, [](const auto& request) { return request->done(); });
}

int CurlHttp::inFlight() const {
    return m_multi->active();
}

void CurlHttp::waitForActivity(int milliseconds) {
    m_multi->wait(milliseconds);
}

} // namespace sabora
