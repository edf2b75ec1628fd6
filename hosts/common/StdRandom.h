#pragma once
// Random whole numbers from a Mersenne Twister seeded by the system's entropy source.
#include <random>

#include "app/platform/Services.h"

namespace sabora {

class StdRandom final : public Random {
public:
    StdRandom();
    // Both ends included; the ends may come in either order.
    int between(int low, int high) override;

private:
    std::mt19937 m_engine;
};

} // namespace sabora
