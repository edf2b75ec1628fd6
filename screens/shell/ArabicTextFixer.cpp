/*
 * Shapes a label's text in place, so a second call on the same label would shape text that is
 * already shaped.
 */
#include "screens/shell/ArabicTextFixer.h"

#include "app/platform/Platform.h"

namespace sabora {

void ArabicTextFixer::FixText(Label& label) {
    label.text = platform().shaper.shape(label.text, /*showDiacritics=*/false,
                                         /*hinduDigits=*/true);
}

} // namespace sabora
