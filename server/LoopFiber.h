#pragma once
// A request's handler run on a stack of its own on its event loop: a read sent on the loop's
// pipelined connection waits for its rows by handing the thread back to the loop, which
// resumes the handler once they are in. So the handler runs once, and neither the loop nor any
// other thread waits for the store.
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace sabora::server {

class LoopFiber {
public:
    // The stacks a loop's fibers are done with, kept for its next ones. A stack taken from
    // and given back to the allocator on every read made it hand memory back to the system
    // now and then, and each time every thread of the process stopped to flush its address
    // translations.
    class Stacks {
    public:
        Stacks();
        std::unique_ptr<char[]> take();
        void give(std::unique_ptr<char[]> stack) noexcept;

    private:
        std::mutex m_mutex; // a fiber may end on another thread than the loop's
        std::vector<std::unique_ptr<char[]>> m_free;
    };

    // body must not throw; it runs on the thread that calls resume(), on a stack from stacks.
    LoopFiber(std::function<void()> body, std::shared_ptr<Stacks> stacks);
    ~LoopFiber();
    LoopFiber(const LoopFiber&) = delete;
    LoopFiber& operator=(const LoopFiber&) = delete;

    // Runs the body until it waits or ends; true once it has ended. Never from inside the body.
    bool resume();
    // From inside the body: back to resume()'s caller, until the next resume().
    void wait();

private:
    struct Contexts; // where each side's registers wait while the other runs
    [[noreturn]] static void entry(LoopFiber* self);
    void toResumer(bool forGood);

    std::function<void()> m_body;
    std::shared_ptr<Stacks> m_stacks;
    std::unique_ptr<char[]> m_stack;
    std::unique_ptr<Contexts> m_contexts;
    bool m_ended = false;
    // What the address sanitizer needs told about each switch of stacks.
    void* m_fakeStack = nullptr;
    const void* m_resumerBottom = nullptr;
    std::size_t m_resumerSize = 0;
};

} // namespace sabora::server
