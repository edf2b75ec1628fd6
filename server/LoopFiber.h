#pragma once
// A request's handler run on a stack of its own on its event loop: a read sent on the loop's
// pipelined connection waits for its rows by handing the thread back to the loop, which
// resumes the handler once they are in. So the handler runs once, and neither the loop nor any
// other thread waits for the store.
#include <ucontext.h>

#include <cstddef>
#include <functional>
#include <memory>

namespace sabora::server {

class LoopFiber {
public:
    // body must not throw; it runs on the thread that calls resume().
    explicit LoopFiber(std::function<void()> body);
    LoopFiber(const LoopFiber&) = delete;
    LoopFiber& operator=(const LoopFiber&) = delete;

    // Runs the body until it waits or ends; true once it has ended. Never from inside the body.
    bool resume();
    // From inside the body: back to resume()'s caller, until the next resume().
    void wait();

private:
    static void entry(unsigned high, unsigned low);
    void toResumer(bool forGood);

    std::function<void()> m_body;
    std::unique_ptr<char[]> m_stack;
    ucontext_t m_self{};
    ucontext_t m_resumer{};
    bool m_ended = false;
    // What the address sanitizer needs told about each switch of stacks.
    void* m_fakeStack = nullptr;
    const void* m_resumerBottom = nullptr;
    std::size_t m_resumerSize = 0;
};

} // namespace sabora::server
