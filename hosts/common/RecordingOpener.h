#pragma once
// The opener of the headless driver: it opens nothing and keeps the addresses it was asked to
// open, refusing the same addresses as the desktop host.
#include <string>
#include <vector>

#include "app/platform/Services.h"

namespace sabora {

class RecordingOpener final : public ExternalOpener {
public:
    explicit RecordingOpener(DebugLog& log) : m_log(log) {}

    bool open(const std::string& address) override;
    // The addresses opened since the last call, in order.
    std::vector<std::string> take();

private:
    DebugLog& m_log;
    std::vector<std::string> m_opened;
};

} // namespace sabora
