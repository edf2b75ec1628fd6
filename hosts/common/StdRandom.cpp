#include "hosts/common/StdRandom.h"

#include <utility>

namespace sabora {

StdRandom::StdRandom() : m_engine(std::random_device{}()) {}

int StdRandom::between(int low, int high) {
    // The distribution is undefined for reversed ends.
    if (low > high)
        std::swap(low, high);
    return std::uniform_int_distribution<int>(low, high)(m_engine);
}

} // namespace sabora
