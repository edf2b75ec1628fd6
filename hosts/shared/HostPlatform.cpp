/*
 * Wires the host's services into the one Platform the app receives.
 */
#include "hosts/shared/HostPlatform.h"

namespace sabora {

// Members are built in the header's order, not this list's: log comes before the openers that take
// it, and platform last. The casts give both branches of a choice one common base type.
HostPlatform::HostPlatform(const std::optional<std::string>& logFile, Opening opening)
    : log(logFile), recorded(log),
      launched(log), platform{http,
                              calendar,
                              opening == Opening::Record ? static_cast<ExternalOpener&>(recorded)
                                                         : static_cast<ExternalOpener&>(launched),
                              random,
                              log,
                              push,
                              shaper,
                              pictures,
                              opening == Opening::Record ? static_cast<UserFiles&>(scriptedFiles)
                                                         : noFiles} {}

} // namespace sabora
