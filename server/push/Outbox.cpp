/*
 * Keeps push subscriptions and the queue of messages for them in two tables, and moves each
 * message through its states. Queueing inserts one row per subscription, due at once; takeDue
 * hands out due rows and pushes their due time past a lease; recordOutcome then marks the row
 * finished, sets a later retry, or removes the subscription with its rows. A leased row is still
 * 'queued', so the lease is nothing but a later next_try_at. Where a subscription is removed, its
 * outbox rows are deleted first, because those deletes find them by way of the subscription or its
 * id.
 */
#include "server/push/Outbox.h"

#include "server/push/Address.h"
#include "server/push/Encryption.h"
#include "server/push/Keys.h"
#include "wire/Text.h"

#include <algorithm>
#include <array>

namespace sabora::server::push {
namespace {

struct EventText {
    PushEvent event;
    std::string_view opening;
};
// Each PushEvent needs a row here: pushText uses what it finds without testing for the end of the
// table.
constexpr std::array kEventTexts{
    EventText{PushEvent::Mark, "New mark from "},
    EventText{PushEvent::Announcement, "New announcement from "},
    EventText{PushEvent::AnswerKey, "New answer key from "},
    EventText{PushEvent::Resource, "New resource from "},
};

// A key as kept: base64url without padding, whatever padding the page sent.
std::optional<std::string> decodeKey(std::string_view text) {
    while (text.ends_with('='))
        text.remove_suffix(1);
    return fromBase64Url(text);
}

// A student's browsers that get messages: each saves its subscription, and past this many the
// oldest is let go, so that no one account can make each change of a teacher's a flood of posts
// to addresses of its choosing.
constexpr std::int64_t kSubscriptionsPerStudent = 5;

// Asks of the keys what the sender will need later: both decode, auth has its exact length, and
// p256dh is a real point on the curve. A key that failed only at sending would cost the
// subscription then.
bool keysAreSound(const NewSubscription& s) {
    const std::optional<std::string> point = decodeKey(s.p256dh);
    const std::optional<std::string> auth = decodeKey(s.auth);
    return point && auth && auth->size() == kAuthBytes && EcKey::fromPoint(*point).has_value();
}

} // namespace

Subscribed addSubscription(Connection& c, std::int64_t accountId, const NewSubscription& s,
                           const PushSettings& settings, std::int64_t now) {
    // An unknown account gives no row and is answered like one of another kind.
    const Rows account = c.exec("SELECT kind FROM accounts WHERE id = $1", {accountId});
    if (account.empty() || account.view(0, 0) != "s")
        return Subscribed::NotAStudent;
    if (!checkEndpoint(s.endpoint, settings.allowLocal).empty())
        return Subscribed::BadEndpoint;
    if (!keysAreSound(s))
        return Subscribed::BadKeys;
    // A browser that another student used before now belongs to this one: nothing queued for
    // the one before may reach it.
    c.exec("DELETE FROM push_outbox WHERE subscription_id IN (SELECT id FROM push_subscriptions "
           "WHERE endpoint = $1 AND account_id <> $2)",
           {s.endpoint, accountId});
    // The endpoint is unique, so saving it again updates the row and keeps its id; messages
    // already queued for the same student stay attached. The new created_at makes it count as the
    // newest again. Both keys can be dereferenced because keysAreSound has decoded them, and
    // encoding them anew stores them without padding.
    c.exec("INSERT INTO push_subscriptions (account_id, endpoint, p256dh, auth, created_at) "
           "VALUES ($1, $2, $3, $4, $5) ON CONFLICT (endpoint) DO UPDATE SET account_id = "
           "excluded.account_id, p256dh = excluded.p256dh, auth = excluded.auth, created_at = "
           "excluded.created_at",
           {accountId, s.endpoint, base64Url(*decodeKey(s.p256dh)), base64Url(*decodeKey(s.auth)),
            now});
    // The ids of this student's subscriptions outside the newest five. With six rows it names the
    // one with the smallest created_at; among equal times the lower id goes. With five or fewer it
    // names none, and both deletes do nothing.
    const std::string beyondTheNewest =
        "SELECT id FROM push_subscriptions WHERE account_id = $1 AND id NOT IN (SELECT id FROM "
        "push_subscriptions WHERE account_id = $1 ORDER BY created_at DESC, id DESC LIMIT $2)";
    // Must run before the subscriptions are deleted, since the subquery would no longer find their
    // ids afterwards.
    c.exec("DELETE FROM push_outbox WHERE subscription_id IN (" + beyondTheNewest + ")",
           {accountId, kSubscriptionsPerStudent});
    c.exec("DELETE FROM push_subscriptions WHERE id IN (" + beyondTheNewest + ")",
           {accountId, kSubscriptionsPerStudent});
    return Subscribed::Added;
}

bool removeSubscription(Connection& c, std::int64_t accountId, std::string_view endpoint) {
    const std::string url(endpoint);
    // Both deletes name the account as well as the endpoint, so a student cannot remove another's
    // subscription by knowing its address.
    c.exec("DELETE FROM push_outbox WHERE subscription_id IN (SELECT id FROM push_subscriptions "
           "WHERE endpoint = $1 AND account_id = $2)",
           {url, accountId});
    return c.exec("DELETE FROM push_subscriptions WHERE endpoint = $1 AND account_id = $2",
                  {url, accountId})
               .affected > 0;
}

// The join gives one row per browser, not per student: three linked students with two, one and no
// subscriptions make 3 messages. Zero is a normal result when nobody has subscribed.
std::int64_t queueForTeacherStudents(Connection& c, std::int64_t teacherId, std::string_view text) {
    // Due at once (time 0): the sender takes it on its next look.
    return c
        .exec("INSERT INTO push_outbox (subscription_id, account_id, body, attempts, "
              "next_try_at, state, done_at) SELECT s.id, s.account_id, $2, 0, 0, 'queued', 0 "
              "FROM links l JOIN push_subscriptions s ON s.account_id = l.student_id "
              "WHERE l.teacher_id = $1",
              {teacherId, std::string(text)})
        .affected;
}

std::int64_t queueForStudent(Connection& c, std::int64_t studentId, std::string_view text) {
    return c
        .exec("INSERT INTO push_outbox (subscription_id, account_id, body, attempts, "
              "next_try_at, state, done_at) SELECT id, account_id, $2, 0, 0, 'queued', 0 "
              "FROM push_subscriptions WHERE account_id = $1",
              {studentId, std::string(text)})
        .affected;
}

bool hasSubscription(Connection& c, std::int64_t studentId) {
    return !c.exec("SELECT 1 FROM push_subscriptions WHERE account_id = $1 LIMIT 1", {studentId})
                .rows.empty();
}

std::string pushText(PushEvent event, std::string_view teacherWireName) {
    const auto row = std::find_if(kEventTexts.begin(), kEventTexts.end(),
                                  [&](const EventText& t) { return t.event == event; });
    return std::string(row->opening) + toDisplayName(teacherWireName);
}

// Clears out old finished rows, then picks due rows, oldest due time first, and leases each to the
// caller. The caller reports each result through recordOutcome; a row with no report becomes due
// again by itself.
std::vector<Taken> takeDue(Db& db, std::int64_t now, const PushSettings& settings) {
    // Other processes skip the rows this one holds, and this one theirs.
    const std::string_view lock =
        db.dialect() == Dialect::Postgres ? " FOR UPDATE OF o SKIP LOCKED" : "";
    const std::string select =
        "SELECT o.id, o.subscription_id, o.account_id, o.body, o.attempts, s.endpoint, "
        "s.p256dh, s.auth FROM push_outbox o JOIN push_subscriptions s ON s.id = "
        "o.subscription_id WHERE o.state = 'queued' AND o.next_try_at <= $1 ORDER BY "
        "o.next_try_at, o.id LIMIT $2" +
        std::string(lock);
    return db.write([&](Connection& c) {
        // The state test matters: a queued row has done_at 0 and would otherwise look long
        // finished.
        c.exec("DELETE FROM push_outbox WHERE state <> 'queued' AND done_at < $1",
               {now - settings.keepDoneSeconds});
        const Rows r = c.exec(select, {now, static_cast<std::int64_t>(settings.batch)});
        std::vector<Taken> taken;
        for (std::size_t i = 0; i < r.rows.size(); ++i) {
            Taken t;
            t.id = r.integer(i, 0);
            t.subscriptionId = r.integer(i, 1);
            t.accountId = r.integer(i, 2);
            t.text = r.text(i, 3);
            // The try is counted when the message is taken, not when it fails, so a process that
            // dies while sending still uses one up and the message cannot go round for ever.
            t.attempts = static_cast<int>(r.integer(i, 4)) + 1;
            t.endpoint = r.text(i, 5);
            t.p256dh = r.text(i, 6);
            t.auth = r.text(i, 7);
            // The new due time hides the row from other takers once the lock is gone. With the
            // default lease, a message taken at 1000 is due again at 1120 unless an outcome comes
            // first.
            c.exec("UPDATE push_outbox SET attempts = $2, next_try_at = $3 WHERE id = $1",
                   {t.id, static_cast<std::int64_t>(t.attempts), now + settings.leaseSeconds});
            taken.push_back(std::move(t));
        }
        return taken;
    });
}

namespace {

// Doubles the first delay once for each try after the first. With the defaults, tries 1, 2 and 3
// wait 10, 20 and 40 seconds. The loop stops once the most is reached, so many attempts cannot
// overflow the number, and min cuts the last doubling back.
std::int64_t retryDelay(int attempts, const PushSettings& settings) {
    std::int64_t delay = settings.firstRetrySeconds;
    for (int i = 1; i < attempts && delay < settings.maxRetrySeconds; ++i)
        delay *= 2;
    return std::min(delay, settings.maxRetrySeconds);
}

} // namespace

void recordOutcome(Db& db, const Taken& message, Outcome outcome, std::int64_t now,
                   const PushSettings& settings) {
    // attempts already includes this try: with maxAttempts 8, the eighth failure ends the message
    // instead of planning a ninth.
    if (outcome == Outcome::TryAgain && message.attempts >= settings.maxAttempts)
        outcome = Outcome::Failed;
    db.write([&](Connection& c) {
        switch (outcome) {
        case Outcome::Sent:
        case Outcome::Failed:
            // The row stays as a record until takeDue clears it after keepDoneSeconds.
            c.exec("UPDATE push_outbox SET state = $2, done_at = $3 WHERE id = $1",
                   {message.id, std::string(outcome == Outcome::Sent ? "sent" : "failed"), now});
            break;
        case Outcome::TryAgain:
            // Replaces the lease's due time, which may bring the message back sooner than the
            // lease would have.
            c.exec("UPDATE push_outbox SET next_try_at = $2 WHERE id = $1",
                   {message.id, now + retryDelay(message.attempts, settings)});
            break;
        case Outcome::Gone:
            // Takes every message for this subscription, not just the one tried; sendDue skips
            // those it still holds in memory.
            c.exec("DELETE FROM push_outbox WHERE subscription_id = $1", {message.subscriptionId});
            c.exec("DELETE FROM push_subscriptions WHERE id = $1", {message.subscriptionId});
            break;
        }
    });
}

std::optional<std::int64_t> nextDue(Db& db) {
    const Rows r = db.read([](Connection& c) {
        return c.exec("SELECT MIN(next_try_at) FROM push_outbox WHERE state = 'queued'");
    });
    // MIN over no rows still gives one row, holding NULL, so the value itself has to be tested
    // too.
    if (r.empty() || !r.rows[0][0])
        return std::nullopt;
    return r.integer(0, 0);
}

} // namespace sabora::server::push
