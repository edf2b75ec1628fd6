#pragma once
// The threads that run the requests' work, and how a request's handler runs on them.
//
// The threads: A burst of short jobs is the common load: a worker
// that just finished looks for the next job for a moment before it sleeps, and a new job wakes
// a sleeper only when no worker is looking, so a busy server hands work over without a wake-up
// per request.
// Asio's awaitable.hpp uses std::exchange without including <utility>.
#include <utility>

#include "server/http/Http.h"

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace sabora::server {

class Workers {
public:
    using Job = std::function<void()>;
    // mostLooking: how many idle workers look for work before they sleep (0: none).
    Workers(int count, int mostLooking);
    ~Workers();
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    void push(Job job);
    // Ends the threads once the jobs they run have finished; queued jobs are dropped.
    void stop();

private:
    bool claim();
    Job pop();
    bool look();
    bool sleep();
    void work();

    const int m_mostLooking;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    std::atomic<std::size_t> m_unclaimed{0};
    std::atomic<int> m_looking{0};
    std::atomic<int> m_sleepers{0};
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

// Runs work on a worker and completes with what it returns. The awaiting coroutine resumes on
// its own loop, or, with resumeOnWorker, right there on the worker: then it writes the reply
// and waits for the next request without the loop being woken for it. That is sound because
// nothing else touches the connection while its request is being worked on, and every later
// completion comes back through the loop.
template <typename Work, typename Token>
auto runOnWorker(Workers& workers, Work work, bool resumeOnWorker, Token&& token) {
    using Result = std::invoke_result_t<Work&>;
    return boost::asio::async_initiate<Token, void(Result)>(
        [&workers, resumeOnWorker](auto done, Work job) {
            auto loop = boost::asio::get_associated_executor(done);
            // Jobs are copied into the queue; the coroutine's handler may only be moved.
            auto held = std::make_shared<decltype(done)>(std::move(done));
            workers.push([job = std::move(job), loop, held, resumeOnWorker]() mutable {
                Result result = job();
                if (resumeOnWorker)
                    (*held)(std::move(result));
                else
                    boost::asio::post(loop, [held, result = std::move(result)]() mutable {
                        (*held)(std::move(result));
                    });
            });
        },
        token, std::move(work));
}

// The handler's reply; a throw is logged and answered with 500.
HttpReply answer(const HttpHandler& handler, const HttpRequest& request);
// What a request whose handler threw is answered with; the failure is logged.
HttpReply failed(const HttpRequest& request, const std::exception& e);

// Answers the request on a worker, as runOnWorker runs any work.
template <typename Token>
auto onWorker(Workers& workers, const HttpHandler& handler, const HttpRequest& request,
              bool resumeOnWorker, Token&& token) {
    return runOnWorker(
        workers, [&handler, &request] { return answer(handler, request); }, resumeOnWorker,
        std::forward<Token>(token));
}

} // namespace sabora::server
