#pragma once
// What an endpoint works with: the decoded form, the store, the clock, the rules, and the
// signed-in account (looked up on first use).
#include "server/common/Clock.h"
#include "server/common/Form.h"
#include "server/common/Settings.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sabora::server {

// Borrowed from the store and the accounts parts, which include this header.
class Db;
class Passwords;

struct Services {
    Db& db;
    const Clock& clock;
    Passwords& passwords;
    const Settings& settings;
    // One copy, shared by every reply that sends it; null when no --picture was given.
    std::shared_ptr<const std::string> pictureBase64;
    // Called after a write that queued notifications, so the sender looks at once; empty when
    // no sender runs in this process (another one polls the outbox).
    std::function<void()> pushQueued;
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
    std::string redirectTo;    // set by a GET endpoint that answers with a 302 to this address
    // Sent in place of the handler's text, without a copy: a large reply many clients may get.
    std::shared_ptr<const std::string> sharedReply;
};

} // namespace sabora::server
