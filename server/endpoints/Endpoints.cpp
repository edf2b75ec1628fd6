/*
 * Fills the server's endpoint table: row() turns a catalogue entry into one table row, and
 * allEndpoints() has each area append its rows to one shared vector.
 */
#include "server/endpoints/Endpoints.h"

#include <utility>

namespace sabora::server {

Endpoint row(const wire::Endpoint& e, AccessRule rule, Lane lane, Handler handler,
             const char* refusalText) {
    // largeBody isn't listed here, so it keeps its default of false.
    return {"/" + std::string(e.name()),
            e.method() == wire::Method::Get,
            rule,
            lane,
            std::move(handler),
            refusalText};
}

Endpoints allEndpoints() {
    Endpoints out;
    addAccountEndpoints(out);
    addLinkEndpoints(out);
    addMarkEndpoints(out);
    addStudentRecordEndpoints(out);
    addContentEndpoints(out);
    addPublicEndpoints(out);
    addSessionEndpoints(out);
    addPushEndpoints(out);
    return out;
}

} // namespace sabora::server
