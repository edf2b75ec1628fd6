#pragma once
// Notifications in the store: the students' subscriptions, and the outbox of messages still to
// send. A change that concerns students queues its messages in the same transaction as the
// change itself, so a message goes out exactly when the change was kept; the sender takes
// them from there later, in whichever server process gets to them first.
#include "server/push/PushSettings.h"
#include "server/store/Db.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sabora::server::push {

// A browser's subscription as its page hands it over: the endpoint and the two keys in
// base64url.
struct NewSubscription {
    std::string endpoint;
    std::string p256dh;
    std::string auth;
};

enum class Subscribed {
    Added,       // kept (an endpoint already known now belongs to this student, with these keys)
    NotAStudent, // the account is no student's
    BadEndpoint, // not an address the server would post to
    BadKeys,     // p256dh is no P-256 point, or auth is no 16 bytes
};

// Keeps a subscription of the student's own (accountId: the signed-in student).
Subscribed addSubscription(Connection& c, std::int64_t accountId, const NewSubscription& s,
                           const PushSettings& settings, std::int64_t now);

// Removes one of the student's own subscriptions, with the messages still queued for it;
// false when the student has none at that endpoint.
bool removeSubscription(Connection& c, std::int64_t accountId, std::string_view endpoint);

// Queues the text for every subscription of every student linked to the teacher, inside the
// caller's transaction; the number of messages queued.
std::int64_t queueForTeacherStudents(Connection& c, std::int64_t teacherId, std::string_view text);

// Queues the text for every subscription of one student (a mark is that student's alone),
// inside the caller's transaction; the number of messages queued.
std::int64_t queueForStudent(Connection& c, std::int64_t studentId, std::string_view text);
// Whether the student has any subscription to queue for.
bool hasSubscription(Connection& c, std::int64_t studentId);

// What a message says: which kind of change, and whose. Never the mark or the text itself.
enum class PushEvent { Mark, Announcement, AnswerKey, Resource };
std::string pushText(PushEvent event, std::string_view teacherWireName);

// A message taken for sending, with what sending it needs.
struct Taken {
    std::int64_t id = 0;
    std::int64_t subscriptionId = 0;
    std::int64_t accountId = 0;
    std::string text;
    int attempts = 0; // this try included
    std::string endpoint;
    std::string p256dh; // base64url, as kept
    std::string auth;
};

// Takes up to settings.batch messages that are due, for this process alone: each counts as
// not sent until the lease runs out, when it becomes due again.
std::vector<Taken> takeDue(Db& db, std::int64_t now, const PushSettings& settings);

enum class Outcome {
    Sent,
    TryAgain, // the push service or the way to it failed for now
    Failed,   // refused for good; the subscription stays
    Gone,     // the subscription has expired or may never be posted to: it goes
};
void recordOutcome(Db& db, const Taken& message, Outcome outcome, std::int64_t now,
                   const PushSettings& settings);

// The time the next queued message is due, or nullopt when none is queued.
std::optional<std::int64_t> nextDue(Db& db);

} // namespace sabora::server::push
