#pragma once
// The start screen's second controller: it fixes the screen's Arabic captions on opening.
#include "screens/shell/FixOnOpen.h"

namespace sabora {

class LoginOrRegister : public FixOnOpen {
public:
    using FixOnOpen::FixOnOpen;
};

} // namespace sabora
