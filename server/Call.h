#pragma once
// What an endpoint works with: the decoded form, the store, the clock, the rules, and the
// signed-in account (looked up on first use).
#include "server/Clock.h"
#include "server/Db.h"
#include "server/Form.h"
#include "server/Passwords.h"
#include "server/Settings.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sabora::server {

struct Services {
    Db& db;
    const Clock& clock;
    Passwords& passwords;
    const Settings& settings;
    std::string pictureBase64; // empty when no --picture was given
};

struct Account {
    std::int64_t id = 0;
    std::string kind;           // "a" for staff, "s" for students
    std::int64_t teacherId = 0; // staff only
    bool isStaff() const { return kind == "a"; }
};

struct Call {
    Services& services;
    Form form;
    std::string sessionToken;                      // from the cookie; empty when none was sent
    std::optional<std::optional<Account>> account; // outer: looked up yet
    std::string setCookie;     // a Set-Cookie value to send, when a session starts
    std::string clientAddress; // the peer's IP address, which guessing limits count by
};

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

} // namespace sabora::server
