#pragma once
// The places for bodies past the normal bound (a marks file), shared by every loop: a request
// takes one before the first byte of such a body is read and holds it until its reply is
// written, so the memory such bodies hold at once stays bounded whoever sends them.
#include <atomic>
#include <cstddef>
#include <optional>
#include <utility>

namespace sabora::server {

class BodyBudget {
public:
    explicit BodyBudget(std::size_t places) : m_places(places) {}
    BodyBudget(const BodyBudget&) = delete;
    BodyBudget& operator=(const BodyBudget&) = delete;

    // One taken place; it is given back when this goes.
    class Place {
    public:
        Place(Place&& other) noexcept : m_budget(std::exchange(other.m_budget, nullptr)) {}
        Place& operator=(Place&& other) noexcept {
            std::swap(m_budget, other.m_budget); // ours, if any, goes back with other
            return *this;
        }
        ~Place() {
            if (m_budget)
                m_budget->m_taken.fetch_sub(1, std::memory_order_acq_rel);
        }

    private:
        friend class BodyBudget;
        explicit Place(BodyBudget& budget) : m_budget(&budget) {}
        BodyBudget* m_budget;
    };

    // A place, or nothing when all are taken.
    std::optional<Place> take() {
        std::size_t taken = m_taken.load(std::memory_order_acquire);
        do {
            if (taken >= m_places)
                return std::nullopt;
        } while (!m_taken.compare_exchange_weak(taken, taken + 1, std::memory_order_acq_rel));
        return Place(*this);
    }

    std::size_t taken() const { return m_taken.load(std::memory_order_acquire); }

private:
    const std::size_t m_places;
    std::atomic<std::size_t> m_taken{0};
};

} // namespace sabora::server
