#include "hosts/common/RecordingOpener.h"

#include <utility>

#include "hosts/common/OpenableAddress.h"

namespace sabora {

void RecordingOpener::open(const std::string& address) {
    if (!openableAddress(address)) {
        m_log.write(refusedAddressLine(address));
        return;
    }
    m_opened.push_back(address);
}

std::vector<std::string> RecordingOpener::take() {
    return std::exchange(m_opened, {});
}

} // namespace sabora
