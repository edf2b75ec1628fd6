/*
 * Passes addresses through openableAddress(): a refused one is only logged, an accepted one waits
 * in m_opened until take() empties the list.
 */
#include "hosts/common/RecordingOpener.h"

#include <utility>

#include "hosts/common/OpenableAddress.h"

namespace sabora {

bool RecordingOpener::open(const std::string& address) {
    if (!openableAddress(address)) {
        m_log.write(refusedAddressLine(address));
        return false;
    }
    m_opened.push_back(address);
    return true;
}

std::vector<std::string> RecordingOpener::take() {
    return std::exchange(m_opened, {});
}

} // namespace sabora
