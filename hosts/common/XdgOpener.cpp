#include "hosts/common/XdgOpener.h"

#include "hosts/common/OpenableAddress.h"
#include "hosts/common/SpawnLauncher.h"

namespace sabora {

XdgOpener::XdgOpener(DebugLog& log) : XdgOpener(log, std::make_unique<SpawnLauncher>()) {}

XdgOpener::XdgOpener(DebugLog& log, std::unique_ptr<Launcher> launcher)
    : m_log(log), m_launcher(std::move(launcher)) {}

bool XdgOpener::open(const std::string& address) {
    if (!openableAddress(address)) {
        m_log.write(refusedAddressLine(address));
        return false;
    }
    // The address is one argument of its own: no shell ever reads it.
    if (auto failure = m_launcher->launch({"xdg-open", address})) {
        m_log.write(*failure);
        return false;
    }
    return true;
}

} // namespace sabora
