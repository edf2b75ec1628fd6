#pragma once
// The staff menu's controller: it fixes the screen's Arabic captions on opening.
#include "screens/shell/FixOnOpen.h"

namespace sabora {

class AdminMenu : public FixOnOpen {
public:
    using FixOnOpen::FixOnOpen;
};

} // namespace sabora
