// Stands in for the window host where it is not built.
#include <iostream>

#include "hosts/shared/Launch.h"

namespace sabora {

int runDesktop(const LaunchOptions&) {
    std::cerr << "sabora: this build has no window; use sabora --headless\n";
    return 1;
}

} // namespace sabora
