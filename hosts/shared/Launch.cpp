/*
 * Opens the script into the caller's stream; with no script asked for, it stays closed and that
 * counts as success.
 */
#include "hosts/shared/Launch.h"

#include <iostream>

namespace sabora {

bool openScript(const LaunchOptions& options, std::ifstream& script) {
    if (!options.scriptFile)
        return true;
    script.open(*options.scriptFile);
    if (!script)
        std::cerr << "sabora: cannot read script " << *options.scriptFile << "\n";
    return static_cast<bool>(script);
}

} // namespace sabora
