#pragma once
// Data split by the thread that touches it: each event loop runs on a thread of its own, so
// loops that count or log each request rarely share a lock or a cache line with another. A
// reader (a scrape, the log's writer) visits every shard in turn.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace sabora::server {

template <class T, std::size_t N = 32> class ThreadShards {
    static_assert(N >= 2 && std::has_single_bit(N),
                  "a power of two, so a hash's top bits pick the shard");

public:
    // Its own cache line each, so two loops' counts never bounce one between cores.
    struct alignas(64) Shard {
        std::mutex mutex;
        T value{};
    };

    // The calling thread's shard; threads that land on the same one share its lock.
    Shard& mine() { return m_shards[indexOf(std::this_thread::get_id())]; }

    // f(value) for every shard, each under its lock.
    template <class F> void each(F&& f) {
        for (Shard& s : m_shards) {
            std::lock_guard lock(s.mutex);
            f(s.value);
        }
    }

private:
    static std::size_t indexOf(std::thread::id id) {
        // Thread ids are addresses a stack apart: mixed, so their low bits do not all agree.
        const std::uint64_t h = std::hash<std::thread::id>{}(id)*0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(h >> (64 - std::countr_zero(N)));
    }
    std::array<Shard, N> m_shards;
};

} // namespace sabora::server
