#pragma once
// Every endpoint the server answers, each part's list added by its own function.
#include "server/common/Call.h"

#include <functional>
#include <string>
#include <vector>

namespace sabora::server {

using Handler = std::function<std::string(Call&)>;

struct Endpoint {
    const char* path;
    bool get; // the two picture and diagnostic endpoints take GET; every other one POST
    Handler handler;
    // The app reads some replies without looking at the HTTP status; there a refusal carries
    // the app's negative word, so it never reads as a success.
    const char* refusalText = nullptr;
};

using Endpoints = std::vector<Endpoint>;

void addAccountEndpoints(Endpoints& out);
void addLinkEndpoints(Endpoints& out);
void addMarkEndpoints(Endpoints& out);
void addStudentRecordEndpoints(Endpoints& out);
void addContentEndpoints(Endpoints& out);
void addPublicEndpoints(Endpoints& out);
// Added by addContentEndpoints, since the server's list of parts is fixed for now.
void addPushEndpoints(Endpoints& out);

} // namespace sabora::server
