#pragma once
// Every endpoint the server answers: one row each, in one table. A row names the endpoint (from
// the wire's catalogue), who may call it (checked by the server before the handler runs), and
// what it does with the store, which fixes where the server runs it (its lane).
#include "server/accounts/Access.h"
#include "server/common/Call.h"
#include "wire/Endpoints.h"

#include <functional>
#include <string>
#include <vector>

namespace sabora::server {

// What a handler does with the store and the passwords; the server picks the thread from it.
enum class Lane {
    Read,  // reads only: on its event loop where the store is local, else on a worker
    Write, // writes: in the next write group where the store runs them, else on a worker
    Hash,  // checks or sets a password or a security answer: on the slow workers
};

// Answers the call, the access rule already checked; a Refusal for anything turned down.
using Handler = std::function<std::string(Call&)>;

struct Endpoint {
    std::string path; // "/" and the catalogue's name
    bool get;         // the picture and the diagnostic take GET; every other one POST
    AccessRule rule;
    Lane lane;
    Handler handler;
    // The app reads some replies without looking at the HTTP status; there a refusal carries
    // the app's negative word, so it never reads as a success.
    const char* refusalText = nullptr;
    // Its body may pass the server's normal bound, up to Settings::maxLargeBodyBytes, within
    // the server's budget of such bodies (a marks file).
    bool largeBody = false;
};

// The row of an endpoint of the catalogue.
Endpoint row(const wire::Endpoint& e, AccessRule rule, Lane lane, Handler handler,
             const char* refusalText = nullptr);

using Endpoints = std::vector<Endpoint>;

// The whole table, each part's rows added by its own function.
Endpoints allEndpoints();

void addAccountEndpoints(Endpoints& out);
void addLinkEndpoints(Endpoints& out);
void addMarkEndpoints(Endpoints& out);
void addStudentRecordEndpoints(Endpoints& out);
void addContentEndpoints(Endpoints& out);
void addPublicEndpoints(Endpoints& out);
void addSessionEndpoints(Endpoints& out);
void addPushEndpoints(Endpoints& out);

} // namespace sabora::server
