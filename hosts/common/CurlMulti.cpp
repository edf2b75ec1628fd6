#include "hosts/common/CurlMulti.h"

#include <stdexcept>

namespace sabora {

CurlMulti::Global::Global() {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        throw std::runtime_error("libcurl could not be initialised");
}

CurlMulti::Global::~Global() {
    curl_global_cleanup();
}

CurlMulti::CurlMulti() : m_multi(curl_multi_init()), m_share(curl_share_init()) {
    if (!m_multi || !m_share)
        throw std::runtime_error("libcurl could not create its multi or share handle");
    // One UI thread drives every transfer, so the share needs no lock callbacks.
    if (curl_share_setopt(m_share.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE) != CURLSHE_OK)
        throw std::runtime_error("libcurl cannot share cookies between requests");
}

// Members go in reverse order: the share handle is cleaned up before the multi handle, and
// every easy handle that used either has already been cleaned up by its request.
CurlMulti::~CurlMulti() = default;

bool CurlMulti::add(CURL* easy) {
    curl_easy_setopt(easy, CURLOPT_SHARE, m_share.get());
    if (curl_multi_add_handle(m_multi.get(), easy) != CURLM_OK)
        return false;
    ++m_active;
    return true;
}

void CurlMulti::remove(CURL* easy) {
    curl_multi_remove_handle(m_multi.get(), easy);
    --m_active;
}

void CurlMulti::perform(const std::function<void(CURL*, CURLcode)>& ended) {
    int running = 0;
    curl_multi_perform(m_multi.get(), &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(m_multi.get(), &queued)) {
        if (message->msg == CURLMSG_DONE)
            ended(message->easy_handle, message->data.result);
    }
}

void CurlMulti::wait(int milliseconds) {
    if (m_active == 0 || milliseconds <= 0)
        return;
    curl_multi_poll(m_multi.get(), nullptr, 0, milliseconds, nullptr);
}

} // namespace sabora
