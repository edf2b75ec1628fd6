#include "server/LoopFiber.h"

#include <cstdint>
#include <stdexcept>

#if defined(__x86_64__) && defined(__ELF__)
#define SABORA_OWN_SWITCH 1
#else
#include <ucontext.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define SABORA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SABORA_ASAN 1
#endif
#endif
#ifdef SABORA_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

#ifdef SABORA_OWN_SWITCH
// The switch between a fiber and its loop on x86-64. The C library's swapcontext saves and
// sets the signal mask on every switch, a system call each time: five a read, half of all
// the system calls of a read on PostgreSQL. A handler never touches the signal mask, so a
// switch here keeps only what the calling convention says a call keeps: the callee-saved
// registers, the stack pointer and the floating-point control words.
extern "C" {
// Pushes the callee-saved registers, stores the stack pointer in *saveTo, loads loadFrom's
// and pops what was pushed there: returns into the other side.
void sabora_fiber_switch(void** saveTo, void* loadFrom);
// Where a new fiber's first switch returns to: calls r13 with r12, and never comes back.
void sabora_fiber_start();
}
asm(R"(
    .pushsection .text
    .p2align 4
    .globl sabora_fiber_switch
    .hidden sabora_fiber_switch
    .type sabora_fiber_switch, @function
sabora_fiber_switch:
    pushq %rbp
    pushq %rbx
    pushq %r12
    pushq %r13
    pushq %r14
    pushq %r15
    subq $8, %rsp
    stmxcsr (%rsp)
    fnstcw 4(%rsp)
    movq %rsp, (%rdi)
    movq %rsi, %rsp
    ldmxcsr (%rsp)
    fldcw 4(%rsp)
    addq $8, %rsp
    popq %r15
    popq %r14
    popq %r13
    popq %r12
    popq %rbx
    popq %rbp
    ret
    .size sabora_fiber_switch, .-sabora_fiber_switch

    .p2align 4
    .globl sabora_fiber_start
    .hidden sabora_fiber_start
    .type sabora_fiber_start, @function
sabora_fiber_start:
    .cfi_startproc
    .cfi_undefined rip
    movq %r12, %rdi
    callq *%r13
    ud2
    .cfi_endproc
    .size sabora_fiber_start, .-sabora_fiber_start
    .popsection
)");
#endif

namespace sabora::server {
namespace {

// A handler, its access check and the store's driver calls: far less than this.
constexpr std::size_t kStackBytes = 256 * 1024;
// Stacks a loop keeps: as many as it has reads waiting at once, usually.
constexpr std::size_t kStacksKept = 32;

void startSwitch([[maybe_unused]] void** fakeStack, [[maybe_unused]] const void* bottom,
                 [[maybe_unused]] std::size_t size) {
#ifdef SABORA_ASAN
    __sanitizer_start_switch_fiber(fakeStack, bottom, size);
#endif
}

void finishSwitch([[maybe_unused]] void* fakeStack, [[maybe_unused]] const void** bottom,
                  [[maybe_unused]] std::size_t* size) {
#ifdef SABORA_ASAN
    __sanitizer_finish_switch_fiber(fakeStack, bottom, size);
#endif
}

} // namespace

#ifdef SABORA_OWN_SWITCH
struct LoopFiber::Contexts {
    void* self = nullptr;    // the fiber's stack pointer while the loop runs
    void* resumer = nullptr; // the loop's while the fiber runs

    void prepare(char* stack, std::size_t size, LoopFiber* owner, void (*entry)(LoopFiber*)) {
        // The frame sabora_fiber_switch pops, lowest address first: the control words, r15,
        // r14, r13, r12, rbx, rbp, and where its ret goes. The stack pointer after that ret
        // must be a multiple of 16, as before any call.
        const auto top = reinterpret_cast<std::uintptr_t>(stack + size) & ~std::uintptr_t{15};
        auto* frame = reinterpret_cast<std::uint64_t*>(top - 80);
        std::uint32_t mxcsr = 0;
        std::uint16_t x87 = 0;
        asm volatile("stmxcsr %0" : "=m"(mxcsr));
        asm volatile("fnstcw %0" : "=m"(x87));
        frame[0] = mxcsr | (static_cast<std::uint64_t>(x87) << 32);
        frame[1] = 0;
        frame[2] = 0;
        frame[3] = reinterpret_cast<std::uint64_t>(entry);
        frame[4] = reinterpret_cast<std::uint64_t>(owner);
        frame[5] = 0;
        frame[6] = 0;
        frame[7] = reinterpret_cast<std::uint64_t>(&sabora_fiber_start);
        self = frame;
    }
    void toFiber() { sabora_fiber_switch(&resumer, self); }
    void toResumer() { sabora_fiber_switch(&self, resumer); }
};
#else
struct LoopFiber::Contexts {
    ucontext_t self{};
    ucontext_t resumer{};
    LoopFiber* owner = nullptr;
    void (*entry)(LoopFiber*) = nullptr;

    void prepare(char* stack, std::size_t size, LoopFiber* fiber, void (*start)(LoopFiber*)) {
        owner = fiber;
        entry = start;
        if (getcontext(&self) != 0)
            throw std::runtime_error("cannot make a handler's stack");
        self.uc_stack.ss_sp = stack;
        self.uc_stack.ss_size = size;
        self.uc_link = nullptr;
        // makecontext passes ints only: the pointer goes in two halves.
        const auto address = reinterpret_cast<std::uintptr_t>(this);
        makecontext(&self, reinterpret_cast<void (*)()>(&fromHalves), 2,
                    static_cast<unsigned>(address >> 32),
                    static_cast<unsigned>(address & 0xffffffffu));
    }
    static void fromHalves(unsigned high, unsigned low) {
        auto* contexts = reinterpret_cast<Contexts*>((static_cast<std::uintptr_t>(high) << 32) |
                                                     static_cast<std::uintptr_t>(low));
        contexts->entry(contexts->owner);
    }
    void toFiber() { swapcontext(&resumer, &self); }
    void toResumer() { swapcontext(&self, &resumer); }
};
#endif

LoopFiber::Stacks::Stacks() {
    m_free.reserve(kStacksKept);
}

std::unique_ptr<char[]> LoopFiber::Stacks::take() {
    {
        const std::lock_guard lock(m_mutex);
        if (!m_free.empty()) {
            std::unique_ptr<char[]> stack = std::move(m_free.back());
            m_free.pop_back();
#ifdef SABORA_ASAN
            // The last fiber on it may have left frames it never returned from.
            __asan_unpoison_memory_region(stack.get(), kStackBytes);
#endif
            return stack;
        }
    }
    return std::make_unique_for_overwrite<char[]>(kStackBytes);
}

void LoopFiber::Stacks::give(std::unique_ptr<char[]> stack) noexcept {
    const std::lock_guard lock(m_mutex);
    if (m_free.size() < kStacksKept)
        m_free.push_back(std::move(stack)); // reserved: cannot throw
}

LoopFiber::LoopFiber(std::function<void()> body, std::shared_ptr<Stacks> stacks)
    : m_body(std::move(body)), m_stacks(std::move(stacks)), m_stack(m_stacks->take()),
      m_contexts(std::make_unique<Contexts>()) {
    m_contexts->prepare(m_stack.get(), kStackBytes, this, &LoopFiber::entry);
}

LoopFiber::~LoopFiber() {
    // A fiber that never ended leaves its frames as they are: nothing on them is run again.
    m_stacks->give(std::move(m_stack));
}

void LoopFiber::entry(LoopFiber* self) {
    finishSwitch(nullptr, &self->m_resumerBottom, &self->m_resumerSize);
    self->m_body();
    self->m_ended = true;
    self->toResumer(true);
    // Never resumed once ended.
    __builtin_unreachable();
}

bool LoopFiber::resume() {
    if (m_ended)
        return true;
    void* fakeStack = nullptr;
    startSwitch(&fakeStack, m_stack.get(), kStackBytes);
    m_contexts->toFiber();
    finishSwitch(fakeStack, nullptr, nullptr);
    return m_ended;
}

void LoopFiber::wait() {
    toResumer(false);
    finishSwitch(m_fakeStack, &m_resumerBottom, &m_resumerSize);
}

void LoopFiber::toResumer(bool forGood) {
    // A stack left for good has nothing for the sanitizer to keep.
    startSwitch(forGood ? nullptr : &m_fakeStack, m_resumerBottom, m_resumerSize);
    m_contexts->toResumer();
}

} // namespace sabora::server
