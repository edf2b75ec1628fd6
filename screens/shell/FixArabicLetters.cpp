/*
 * Writes one constant word, shaped for display, and does nothing when no label is attached.
 */
#include "screens/shell/FixArabicLetters.h"

#include "app/platform/Platform.h"

namespace sabora {

void FixArabicLetters::FixText() {
    if (t1)
        t1->text = platform().shaper.shape("قلبي", /*showDiacritics=*/false, /*hinduDigits=*/true);
}

} // namespace sabora
