#include "server/LoopFiber.h"

#include <cstdint>
#include <stdexcept>

#if defined(__SANITIZE_ADDRESS__)
#define SABORA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SABORA_ASAN 1
#endif
#endif
#ifdef SABORA_ASAN
#include <sanitizer/common_interface_defs.h>
#endif

namespace sabora::server {
namespace {

// A handler, its access check and the store's driver calls: far less than this.
constexpr std::size_t kStackBytes = 256 * 1024;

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

LoopFiber::LoopFiber(std::function<void()> body)
    : m_body(std::move(body)), m_stack(std::make_unique_for_overwrite<char[]>(kStackBytes)) {
    if (getcontext(&m_self) != 0)
        throw std::runtime_error("cannot make a handler's stack");
    m_self.uc_stack.ss_sp = m_stack.get();
    m_self.uc_stack.ss_size = kStackBytes;
    m_self.uc_link = nullptr;
    // makecontext passes ints only: the pointer goes in two halves.
    const auto self = reinterpret_cast<std::uintptr_t>(this);
    makecontext(&m_self, reinterpret_cast<void (*)()>(&LoopFiber::entry), 2,
                static_cast<unsigned>(self >> 32), static_cast<unsigned>(self & 0xffffffffu));
}

void LoopFiber::entry(unsigned high, unsigned low) {
    auto* self = reinterpret_cast<LoopFiber*>((static_cast<std::uintptr_t>(high) << 32) |
                                              static_cast<std::uintptr_t>(low));
    finishSwitch(nullptr, &self->m_resumerBottom, &self->m_resumerSize);
    self->m_body();
    self->m_ended = true;
    self->toResumer(true);
}

bool LoopFiber::resume() {
    if (m_ended)
        return true;
    void* fakeStack = nullptr;
    startSwitch(&fakeStack, m_stack.get(), kStackBytes);
    swapcontext(&m_resumer, &m_self);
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
    swapcontext(&m_self, &m_resumer);
}

} // namespace sabora::server
