#pragma once
// Opens external addresses on a desktop through xdg-open, for the schemes every host accepts;
// any other address is refused and written to the debug log.
#include <memory>
#include <string>

#include "app/platform/Services.h"
#include "hosts/common/Launcher.h"

namespace sabora {

class XdgOpener final : public ExternalOpener {
public:
    // Starts xdg-open for real.
    explicit XdgOpener(DebugLog& log);
    XdgOpener(DebugLog& log, std::unique_ptr<Launcher> launcher);

    bool open(const std::string& address) override;

private:
    DebugLog& m_log;
    std::unique_ptr<Launcher> m_launcher;
};

} // namespace sabora
