#pragma once
// What an endpoint works with: the decoded form, the store as its lane gives it, the clock, the
// rules, and the account (and for a teacher's content, the teacher) the server checked before
// the handler ran, with what the row's read got in the same look at the store.
#include "server/common/Clock.h"
#include "server/common/Form.h"
#include "server/common/Settings.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace sabora::server {

// Borrowed from the store and the accounts parts, which include this header.
class Db;
class Passwords;
class Store;
struct Rows;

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
    std::int64_t id = 0;        // 0: no one (an endpoint anyone may call)
    std::string kind;           // "a" for staff, "s" for students
    std::int64_t teacherId = 0; // staff only
    bool isStaff() const { return kind == "a"; }
};

struct Call {
    Services& services;
    Store& store;
    Form form;
    std::string sessionToken;     // from the cookie; empty when none was sent
    Account account;              // the session's, as the endpoint's access rule checked it
    std::int64_t teacherId = 0;   // a teacher's content: the teacher the rule checked
    std::string setCookie;        // a Set-Cookie value to send, when a session starts
    std::string clientAddress;    // the peer's IP address, which guessing limits count by
    Passwords* hashing = nullptr; // set only in the lane that may hash: see passwords()
    std::string cookies;          // the Cookie header as sent (the device cookie is read from it)
    std::string redirectTo;       // set by a GET endpoint that answers with a 302 to this address
    // Sent in place of the handler's text, without a copy: a large reply many clients may get.
    std::shared_ptr<const std::string> sharedReply;
    // Set by a handler whose write queued notifications: the sender is woken once that write is
    // committed, which in a write group is only when the whole group is.
    bool queuedPush = false;
    // What a row's read got with the access check, in the same statement (its columns only).
    std::shared_ptr<const Rows> read = {};

    // Hashing takes a tenth of a second: only an endpoint whose row says it checks a password
    // runs where that may wait.
    Passwords& passwords() const {
        if (!hashing)
            throw std::logic_error("a password check from an endpoint whose row says it does none");
        return *hashing;
    }
};

} // namespace sabora::server
