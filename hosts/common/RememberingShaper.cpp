/*
 * Wraps the shaper and maps display text back to its logical source. shape() fills the map and
 * logical() only reads it; m_order holds the same keys by first insertion, so both must change
 * together.
 */
#include "hosts/common/RememberingShaper.h"

namespace sabora {

std::string RememberingShaper::shape(std::string_view text, bool showDiacritics,
                                     bool hinduDigits) const {
    std::string display = m_shaper.shape(text, showDiacritics, hinduDigits);
    std::string logicalText = FribidiShaper::prepared(text, showDiacritics, hinduDigits);
    if (logicalText == display)
        return display; // nothing was reordered or joined
    // A repeated display form takes the newest logical text but keeps its old place in the queue.
    auto [at, fresh] = m_logical.insert_or_assign(display, std::move(logicalText));
    if (fresh) {
        m_order.push_back(at->first);
        if (m_order.size() > kRemembered) {
            m_logical.erase(m_order.front());
            m_order.pop_front();
        }
    }
    return display;
}

std::optional<std::string> RememberingShaper::logical(std::string_view display) const {
    const auto at = m_logical.find(std::string(display));
    if (at == m_logical.end())
        return std::nullopt;
    return at->second;
}

} // namespace sabora
