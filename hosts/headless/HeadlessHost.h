#pragma once
// The driver's host without a window: real requests, virtual frame time, a recorded drawing pass.
#include "hosts/shared/PlatformDriverHost.h"

namespace sabora {

class HeadlessHost final : public PlatformDriverHost {
public:
    using PlatformDriverHost::PlatformDriverHost;
    void runFrame(double seconds) override;
};

} // namespace sabora
