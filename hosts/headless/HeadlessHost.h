#pragma once
// The driver's host without a window: real requests, virtual frame time, a recorded drawing pass.
#include "hosts/shared/PlatformDriverHost.h"

namespace sabora {

class HeadlessHost final : public PlatformDriverHost {
public:
    using PlatformDriverHost::PlatformDriverHost;
    void runFrame(double seconds) override;
    // The user's files: `saved` (what the app saved since the last call, and whether a pick
    // waits) and `pick PATH` (the file the user chose; no PATH: the pick is cancelled).
    std::map<std::string, DriverCommand, std::less<>> commands() override;
};

} // namespace sabora
