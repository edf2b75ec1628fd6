#include "server/http/Workers.h"

#include <algorithm>
#include <chrono>
#include <iostream>

namespace sabora::server {
namespace {

constexpr auto kLookFor = std::chrono::microseconds(50);

} // namespace

Workers::Workers(int count, int mostLooking) : m_mostLooking(mostLooking) {
    for (int i = 0; i < std::max(1, count); ++i)
        m_threads.emplace_back([this] { work(); });
}

Workers::~Workers() {
    stop();
}

void Workers::push(Job job) {
    bool wake;
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
        m_unclaimed.fetch_add(1, std::memory_order_release);
        wake = m_sleepers > 0 && m_looking.load(std::memory_order_acquire) == 0;
    }
    if (wake)
        m_wake.notify_one();
}

void Workers::stop() {
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_threads)
        t.join();
    m_jobs.clear();
}

// Claims one queued job without the lock; only a claimer takes the lock to pop it.
bool Workers::claim() {
    std::size_t n = m_unclaimed.load(std::memory_order_acquire);
    while (n > 0)
        if (m_unclaimed.compare_exchange_weak(n, n - 1, std::memory_order_acq_rel))
            return true;
    return false;
}

Workers::Job Workers::pop() {
    std::lock_guard lock(m_mutex);
    Job job = std::move(m_jobs.front());
    m_jobs.pop_front();
    return job;
}

// Looks for a job for a moment, unless enough workers are looking already.
bool Workers::look() {
    if (m_looking.fetch_add(1, std::memory_order_acq_rel) >= m_mostLooking) {
        m_looking.fetch_sub(1, std::memory_order_acq_rel);
        return false;
    }
    const auto until = std::chrono::steady_clock::now() + kLookFor;
    bool found = false;
    for (unsigned n = 1; !found; ++n) {
        found = claim();
        if (n % 64 == 0 && std::chrono::steady_clock::now() >= until)
            break;
    }
    m_looking.fetch_sub(1, std::memory_order_acq_rel);
    return found;
}

// Sleeps until a job is claimed; false when the workers stop.
bool Workers::sleep() {
    std::unique_lock lock(m_mutex);
    ++m_sleepers;
    bool claimed = false;
    m_wake.wait(lock, [&] { return m_stopping || (claimed = claim()); });
    --m_sleepers;
    return claimed;
}

void Workers::work() {
    for (;;) {
        if (!look() && !sleep())
            return;
        // Jobs pushed while this worker was looking woke nobody: pass them on before this one,
        // which may take long (a password check), runs.
        if (m_unclaimed.load(std::memory_order_acquire) > 0 &&
            m_looking.load(std::memory_order_acquire) == 0 &&
            m_sleepers.load(std::memory_order_acquire) > 0)
            m_wake.notify_one();
        pop()();
    }
}

HttpReply failed(const HttpRequest& request, const std::exception& e) {
    std::cerr << "sabora-server: " << request.path << ": " << e.what() << "\n";
    HttpReply reply;
    reply.status = 500;
    reply.body = "Server error.";
    return reply;
}

HttpReply answer(const HttpHandler& handler, const HttpRequest& request) {
    try {
        return handler(request);
    } catch (const std::exception& e) {
        return failed(request, e);
    }
}

} // namespace sabora::server
