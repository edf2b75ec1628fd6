/*
 * Matches a sent form against an endpoint's field list in one forward pass, without backtracking.
 * The index next marks the first field not yet matched, and each catalogue entry may move it on.
 */
#include "wire/Endpoints.h"

#include <string>

namespace sabora::wire {
namespace {

// The value of the last field of that name among those sent so far.
const SentField* lastSent(std::span<const SentField> sent, std::string_view name) {
    for (auto it = sent.rbegin(); it != sent.rend(); ++it)
        if (it->name == name)
            return &*it;
    return nullptr;
}

} // namespace

bool followsCatalogue(const Endpoint& endpoint, std::span<const SentField> sent) {
    std::size_t next = 0;
    auto nextIs = [&](std::string_view name) {
        return next < sent.size() && sent[next].name == name;
    };
    for (const Field& f : endpoint.fields()) {
        switch (f.kind) {
        case FieldKind::Always:
            if (!nextIs(f.name))
                return false;
            ++next;
            break;
        case FieldKind::Optional:
            if (nextIs(f.name))
                ++next;
            break;
        case FieldKind::Numbered:
            // No entry at all is accepted, but a gap is not: after T_List0, a T_List2 stays
            // unmatched and the form fails.
            for (int k = 0; nextIs(std::string(f.name) + std::to_string(k)); ++k)
                ++next;
            break;
        case FieldKind::NamedByValue: {
            // Only fields already matched are searched, so the naming field must come first.
            const SentField* naming = lastSent(sent.first(next), f.name);
            if (!naming || !nextIs(naming->value))
                return false;
            ++next;
            break;
        }
        }
    }
    return next == sent.size();
}

} // namespace sabora::wire
