#pragma once
// The libcurl side shared by every request of one run: the multi handle that drives all
// transfers without blocking, and the share handle that gives them one in-memory cookie jar.
// Requests hold it through a shared_ptr, so it outlives every easy handle that uses it.
#include <functional>
#include <memory>

#include <curl/curl.h>

namespace sabora {

class CurlMulti {
public:
    // Throws std::runtime_error when libcurl cannot be set up.
    CurlMulti();
    ~CurlMulti();
    CurlMulti(const CurlMulti&) = delete;
    CurlMulti& operator=(const CurlMulti&) = delete;

    // Joins the cookie jar and starts the transfer; false when libcurl refuses it.
    bool add(CURL* easy);
    // Takes out a transfer that `add` accepted, stopping it if it still runs.
    void remove(CURL* easy);
    // Moves every transfer on, then reports each one that ended.
    void perform(const std::function<void(CURL*, CURLcode)>& ended);
    // Waits up to `milliseconds` for network activity; returns at once when nothing runs.
    void wait(int milliseconds);
    // Transfers added and not yet removed.
    int active() const { return m_active; }

private:
    struct Global {
        Global();
        ~Global();
        Global(const Global&) = delete;
        Global& operator=(const Global&) = delete;
    };
    struct MultiCleanup {
        void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
    };
    struct ShareCleanup {
        void operator()(CURLSH* share) const { curl_share_cleanup(share); }
    };

    Global m_global;
    std::unique_ptr<CURLM, MultiCleanup> m_multi;
    std::unique_ptr<CURLSH, ShareCleanup> m_share;
    int m_active = 0;
};

} // namespace sabora
