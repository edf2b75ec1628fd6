#pragma once
// The layout blocks of the two record-editing screens of the staff. Widget names start with the
// controller's name (`prefix`), so each screen keeps its own.
#include <string>

#include "screens/Layout.h"

namespace sabora {

class StudentIdCheck;

namespace layout {

// The id step, always on view: a hint, the id field and its check button.
void studentIdStep(Screen& screen, StudentIdCheck& c, Column& column, const std::string& hintName,
                   const std::string& prefix);
// The saved and error notices below the steps, and the overlay of the exchanges.
void studentIdNotices(Screen& screen, StudentIdCheck& c, const std::string& prefix,
                      std::string savedText);

} // namespace layout
} // namespace sabora
