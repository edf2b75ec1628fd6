#pragma once
// Starts programs with posix_spawnp and reaps every child, so none is left a zombie.
#include <optional>
#include <string>
#include <vector>

#include "hosts/common/Launcher.h"

namespace sabora {

class SpawnLauncher final : public Launcher {
public:
    std::optional<std::string> launch(const std::vector<std::string>& argv) override;
};

} // namespace sabora
