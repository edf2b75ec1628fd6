#pragma once
// The sender: a thread of its own that takes the messages that are due from the outbox,
// encrypts each for its subscription, signs for its push service and posts it, then records
// what came of it. It never runs on an event loop, so no reply to staff waits for a push
// service. Every server process may run one over the same store.
#include "server/common/Clock.h"
#include "server/push/Outbox.h"
#include "server/push/PushSettings.h"
#include "server/push/Vapid.h"
#include "server/store/Db.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <iostream>
#include <memory>
#include <mutex>
#include <ostream>
#include <thread>

namespace sabora::server::push {

// How the sender waits between its looks at the outbox, on its clock; tests script it.
class Waits {
public:
    virtual ~Waits() = default;
    // Returns once the clock has reached `when`, or at once after wake() (also one that came
    // before) or stop().
    virtual void until(std::int64_t when) = 0;
    virtual void wake() = 0;
    virtual void stop() = 0;
};

// Waits on the system clock.
class SystemWaits final : public Waits {
public:
    void until(std::int64_t when) override;
    void wake() override;
    void stop() override;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_woken = false;
    bool m_stopped = false;
};

class PushSender {
public:
    PushSender(Db& db, const Vapid& vapid, const Clock& clock, PushSettings settings,
               std::unique_ptr<Waits> waits = std::make_unique<SystemWaits>(),
               std::ostream& log = std::cerr);
    ~PushSender();
    PushSender(const PushSender&) = delete;
    PushSender& operator=(const PushSender&) = delete;

    // Starts the thread; stop() (or the destructor) ends it, a post in flight cut short.
    void start();
    void stop();
    // Looks at the outbox now: for a caller that has just committed messages.
    void wake() { m_waits->wake(); }

    // One look: takes the messages that are due, sends each and records its outcome; the
    // number sent. The thread runs this; tests may call it themselves instead.
    int sendDue();

private:
    struct CurlGlobal {
        CurlGlobal();
        ~CurlGlobal();
    };
    void run();
    Outcome send(const Taken& message);

    Db& m_db;
    const Vapid& m_vapid;
    const Clock& m_clock;
    PushSettings m_settings;
    std::unique_ptr<Waits> m_waits;
    std::ostream& m_log;
    CurlGlobal m_curl;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

} // namespace sabora::server::push
