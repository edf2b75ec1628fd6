#pragma once
// The task runtime.
//
// A Task is a C++20 coroutine owned by the screen that started it (through its TaskScope).
// - Starting a task runs it at once, up to its first suspension.
// - A suspended task waits on exactly one Awaiter. Once per frame, in the resumption phase,
//   the scope asks every waiting awaiter whether it is ready and resumes the task if so; a
//   task resumes at most once per frame.
// - next_frame() is ready in the following frame, and an exchange in the first frame after the
//   one in which it was sent once its request has completed (one with a deadline counts the
//   frame it was sent in, as wait_seconds does).
// - wait_seconds(s) sums the durations of the frames whose resumption phase comes after the wait
//   began, and is ready in the first of them at which the sum reaches s: a wait begun by an
//   input handler or a per-frame check counts its own frame, as the probe does; one begun by a
//   resumed task or a screen's opening counts from the next frame.
// - Destroying a Task destroys its coroutine frame and everything in it: a request it awaited
//   is released and the task never takes another step. Leaving a screen does exactly that.
#include "app/Coroutine.h"
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace sabora {

// The frame being run: its index and its duration in seconds.
struct FrameClock {
    std::uint64_t frame = 0;
    double seconds = 0;
    bool resuming = false; // this frame's resumption phase has begun
};

class Awaiter {
public:
    // Which frame a wait counts first: the next one, or this one while its tasks have not yet
    // been resumed.
    enum class From { NextFrame, ThisFrame };

    explicit Awaiter(const FrameClock& clock, From from = From::NextFrame)
        : m_clock(clock),
          m_first(clock.frame + (from == From::ThisFrame && !clock.resuming ? 0 : 1)) {}
    virtual ~Awaiter() = default;
    Awaiter(const Awaiter&) = delete;
    Awaiter& operator=(const Awaiter&) = delete;

    // Asked once in every frame's resumption phase while the task waits on it.
    bool poll() { return m_clock.frame >= m_first && ready(m_clock.seconds); }

    bool await_ready() const noexcept { return false; }
    template <class Promise> void await_suspend(coro::coroutine_handle<Promise> handle) noexcept {
        handle.promise().waiting = this;
    }

protected:
    // Called only for the frames the wait counts, with that frame's duration.
    virtual bool ready(double frameSeconds) = 0;

private:
    const FrameClock& m_clock;
    std::uint64_t m_first;
};

class NextFrame final : public Awaiter {
public:
    explicit NextFrame(const FrameClock& clock) : Awaiter(clock) {}
    void await_resume() const noexcept {}

protected:
    bool ready(double) override { return true; }
};

class WaitSeconds : public Awaiter {
public:
    WaitSeconds(const FrameClock& clock, double seconds)
        : Awaiter(clock, From::ThisFrame), m_seconds(seconds) {}
    void await_resume() const noexcept {}

protected:
    bool ready(double frameSeconds) override;

private:
    double m_seconds;
    double m_elapsed{0};
};

// Discarding a Task destroys it, and with it the work it was to do: hand it to a scope.
class [[nodiscard]] Task {
public:
    struct promise_type {
        Awaiter* waiting = nullptr;
        std::exception_ptr failure;

        Task get_return_object() {
            return Task(coro::coroutine_handle<promise_type>::from_promise(*this));
        }
        coro::suspend_never initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { failure = std::current_exception(); }
    };

    Task() = default;
    Task(Task&& other) noexcept : m_handle(std::exchange(other.m_handle, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            reset();
            m_handle = std::exchange(other.m_handle, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { reset(); }

    bool finished() const { return !m_handle || m_handle.done(); }
    const Awaiter* waiting() const { return finished() ? nullptr : m_handle.promise().waiting; }
    // Resumes the task when what it waits on is ready; true if it took a step.
    bool step();
    // The exception that ended the task, if one did.
    std::exception_ptr failure() const { return m_handle ? m_handle.promise().failure : nullptr; }

private:
    explicit Task(coro::coroutine_handle<promise_type> handle) : m_handle(handle) {}
    void reset() {
        if (m_handle)
            m_handle.destroy();
        m_handle = {};
    }
    coro::coroutine_handle<promise_type> m_handle;
};

// The tasks of one screen.
class TaskScope {
public:
    using FailureReport = std::function<void(const std::string&)>;
    explicit TaskScope(FailureReport report = {}) : m_report(std::move(report)) {}

    void adopt(Task task);
    // The resumption phase of a frame.
    void resume();
    std::size_t size() const { return m_tasks.size(); }

private:
    void dropFinished();
    void reportFailure(const Task& task) const;
    std::vector<Task> m_tasks;
    FailureReport m_report;
};

} // namespace sabora
