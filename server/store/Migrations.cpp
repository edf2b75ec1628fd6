#include "server/store/Migrations.h"

#include "server/common/UserNames.h"

#include <algorithm>
#include <array>
#include <iostream>
#include <string>

namespace sabora::server {
namespace {

// A numbered step's SQL, and whether only SQLite runs it (on PostgreSQL it is a step that
// does nothing, so both stores count the same steps).
struct Step {
    constexpr Step(const char* text, bool onSqliteOnly = false)
        : sql(text), sqliteOnly(onSqliteOnly) {}
    std::string_view sql;
    bool sqliteOnly;
};
constexpr bool kSqliteOnly = true;

// Numbered steps, each run once in order. "{id}" stands for an auto-numbered key, the one
// thing the two stores spell differently.
constexpr std::array<Step, 8> kMigrations{R"sql(
CREATE TABLE teachers (
    id {id},
    name TEXT NOT NULL UNIQUE,
    subject TEXT NOT NULL,
    timetable TEXT NOT NULL DEFAULT '',
    contacts TEXT NOT NULL DEFAULT '',
    schedule_link TEXT NOT NULL DEFAULT ''
);
CREATE INDEX teachers_subject ON teachers (subject);
CREATE TABLE accounts (
    id BIGINT PRIMARY KEY,
    kind TEXT NOT NULL,
    username TEXT UNIQUE,
    password_hash TEXT NOT NULL DEFAULT '',
    name TEXT NOT NULL DEFAULT '',
    student_mobile TEXT NOT NULL DEFAULT '',
    parent_mobile TEXT NOT NULL DEFAULT '',
    home_phone TEXT NOT NULL DEFAULT '',
    government TEXT NOT NULL DEFAULT '',
    school TEXT NOT NULL DEFAULT '',
    school_year TEXT NOT NULL DEFAULT '',
    branch TEXT NOT NULL DEFAULT '',
    location TEXT NOT NULL DEFAULT '',
    other_location TEXT NOT NULL DEFAULT '',
    centre TEXT NOT NULL DEFAULT '',
    security_question TEXT NOT NULL DEFAULT '',
    security_answer_hash TEXT NOT NULL DEFAULT '',
    teacher_id BIGINT REFERENCES teachers (id),
    created_at BIGINT NOT NULL
);
CREATE INDEX accounts_mobile ON accounts (student_mobile);
CREATE TABLE sessions (
    token_hash TEXT PRIMARY KEY,
    account_id BIGINT REFERENCES accounts (id),
    expires_at BIGINT NOT NULL,
    reset_account_id BIGINT,
    reset_expires_at BIGINT NOT NULL DEFAULT 0
);
CREATE INDEX sessions_expiry ON sessions (expires_at);
CREATE TABLE attempts (
    kind TEXT NOT NULL,
    subject TEXT NOT NULL,
    at BIGINT NOT NULL
);
CREATE INDEX attempts_window ON attempts (kind, subject, at);
CREATE TABLE codes (
    teacher_id BIGINT NOT NULL REFERENCES teachers (id),
    code_hash TEXT NOT NULL,
    used_by BIGINT REFERENCES accounts (id),
    PRIMARY KEY (teacher_id, code_hash)
);
CREATE TABLE links (
    student_id BIGINT NOT NULL REFERENCES accounts (id),
    teacher_id BIGINT NOT NULL REFERENCES teachers (id),
    PRIMARY KEY (student_id, teacher_id)
);
CREATE INDEX links_teacher ON links (teacher_id, student_id);
CREATE TABLE marks (
    student_id BIGINT NOT NULL REFERENCES accounts (id),
    teacher_id BIGINT NOT NULL REFERENCES teachers (id),
    mark_key TEXT NOT NULL,
    value TEXT NOT NULL,
    PRIMARY KEY (student_id, teacher_id, mark_key)
);
CREATE TABLE announcements (
    id {id},
    teacher_id BIGINT NOT NULL REFERENCES teachers (id),
    body TEXT NOT NULL,
    day TEXT NOT NULL
);
CREATE INDEX announcements_teacher ON announcements (teacher_id, id);
CREATE TABLE answer_keys (
    teacher_id BIGINT NOT NULL REFERENCES teachers (id),
    family TEXT NOT NULL,
    position BIGINT NOT NULL,
    url TEXT NOT NULL,
    PRIMARY KEY (teacher_id, family, position)
);
CREATE TABLE links_published (
    id {id},
    teacher_id BIGINT NOT NULL REFERENCES teachers (id),
    list TEXT NOT NULL,
    name TEXT NOT NULL,
    address TEXT NOT NULL
);
CREATE INDEX links_published_list ON links_published (teacher_id, list, id);
)sql",
                                          // A guess is counted before it is checked;
                                          // one that proves right gives its row back.
                                          R"sql(
ALTER TABLE attempts ADD COLUMN reservation TEXT NOT NULL DEFAULT '';
)sql",
                                          // User names compare trimmed and
                                          // case-folded; filled in below.
                                          R"sql(
ALTER TABLE accounts ADD COLUMN username_key TEXT;
CREATE INDEX accounts_name_key ON accounts (username_key);
)sql",
                                          // Notifications: the server's signing
                                          // key, the students' subscriptions and
                                          // the outbox of messages to send. Safe
                                          // to run again on a store wound back
                                          // to an earlier step.
                                          R"sql(
CREATE TABLE IF NOT EXISTS push_keys (
    name TEXT PRIMARY KEY,
    private_key TEXT NOT NULL,
    public_key TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS push_subscriptions (
    id {id},
    account_id BIGINT NOT NULL REFERENCES accounts (id),
    endpoint TEXT NOT NULL UNIQUE,
    p256dh TEXT NOT NULL,
    auth TEXT NOT NULL,
    created_at BIGINT NOT NULL
);
CREATE INDEX IF NOT EXISTS push_subscriptions_account ON push_subscriptions (account_id);
CREATE TABLE IF NOT EXISTS push_outbox (
    id {id},
    subscription_id BIGINT NOT NULL REFERENCES push_subscriptions (id),
    account_id BIGINT NOT NULL REFERENCES accounts (id),
    body TEXT NOT NULL,
    attempts BIGINT NOT NULL DEFAULT 0,
    next_try_at BIGINT NOT NULL DEFAULT 0,
    state TEXT NOT NULL DEFAULT 'queued',
    done_at BIGINT NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS push_outbox_due ON push_outbox (state, next_try_at);
CREATE INDEX IF NOT EXISTS push_outbox_subscription ON push_outbox (subscription_id);
)sql",
                                          // Devices that signed in as a name, by
                                          // the hash of their cookie; and the
                                          // order sessions started in, with those
                                          // that stay signed in and their last
                                          // renewal. Safe to run again.
                                          R"sql(
CREATE TABLE IF NOT EXISTS device_cookies (
    id {id},
    token_hash TEXT NOT NULL UNIQUE,
    username_key TEXT NOT NULL,
    expires_at BIGINT NOT NULL
);
CREATE INDEX IF NOT EXISTS device_cookies_name ON device_cookies (username_key);
CREATE TABLE IF NOT EXISTS session_starts (
    id {id},
    token_hash TEXT NOT NULL UNIQUE,
    account_id BIGINT NOT NULL,
    lasting BIGINT NOT NULL DEFAULT 0,
    renewed_at BIGINT NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS session_starts_account ON session_starts (account_id);
)sql",
                                          // An account's sessions, found without
                                          // reading every session: each sign-in
                                          // keeps the account's cap by them.
                                          R"sql(
CREATE INDEX IF NOT EXISTS sessions_account ON sessions (account_id);
)sql",
                                          // A teacher's feed, found from the index
                                          // without reading other teachers' rows.
                                          R"sql(
CREATE INDEX IF NOT EXISTS announcements_teacher_day ON announcements (teacher_id, day, id);
)sql",
                                          // A student's marks and a session kept in their key's
                                          // order (SQLite's tables without a row id): a read
                                          // finds its row in one tree, not in the key's index and
                                          // then in the table, and a month's marks lie side by
                                          // side. PostgreSQL keeps rows apart from every index.
                                          Step{R"sql(
DROP TABLE IF EXISTS marks_by_key;
CREATE TABLE marks_by_key (
    student_id BIGINT NOT NULL REFERENCES accounts (id),
    teacher_id BIGINT NOT NULL REFERENCES teachers (id),
    mark_key TEXT NOT NULL,
    value TEXT NOT NULL,
    PRIMARY KEY (student_id, teacher_id, mark_key)
) WITHOUT ROWID;
INSERT INTO marks_by_key (student_id, teacher_id, mark_key, value)
    SELECT student_id, teacher_id, mark_key, value FROM marks;
DROP TABLE marks;
ALTER TABLE marks_by_key RENAME TO marks;
DROP TABLE IF EXISTS sessions_by_key;
CREATE TABLE sessions_by_key (
    token_hash TEXT PRIMARY KEY,
    account_id BIGINT REFERENCES accounts (id),
    expires_at BIGINT NOT NULL,
    reset_account_id BIGINT,
    reset_expires_at BIGINT NOT NULL DEFAULT 0
) WITHOUT ROWID;
INSERT INTO sessions_by_key (token_hash, account_id, expires_at, reset_account_id,
                             reset_expires_at)
    SELECT token_hash, account_id, expires_at, reset_account_id, reset_expires_at FROM sessions;
DROP TABLE sessions;
ALTER TABLE sessions_by_key RENAME TO sessions;
CREATE INDEX sessions_expiry ON sessions (expires_at);
CREATE INDEX sessions_account ON sessions (account_id);
)sql",
                                               kSqliteOnly}};

// Fills the keys of the user names there are, and reports each group of names that now
// compare equal: all are kept, and each still signs in under its own spelling.
void fillUserNameKeys(Connection& c, std::ostream& report) {
    const Rows names = c.exec("SELECT id, username FROM accounts WHERE username IS NOT NULL");
    for (std::size_t i = 0; i < names.rows.size(); ++i)
        c.exec("UPDATE accounts SET username_key = $1 WHERE id = $2",
               {userNameKey(names.text(i, 1)), names.integer(i, 0)});
    const Rows clashes = c.exec("SELECT username_key, username, id FROM accounts WHERE "
                                "username_key IN (SELECT username_key FROM accounts GROUP BY "
                                "username_key HAVING COUNT(*) > 1) ORDER BY username_key, id");
    for (std::size_t i = 0; i < clashes.rows.size(); ++i) {
        const bool first = i == 0 || clashes.text(i, 0) != clashes.text(i - 1, 0);
        if (first)
            report << "sabora-server: these user names now compare equal; all are kept:";
        report << " \"" << clashes.text(i, 1) << "\" (id " << clashes.text(i, 2) << ")";
        if (i + 1 == clashes.rows.size() || clashes.text(i + 1, 0) != clashes.text(i, 0))
            report << "\n";
    }
}

// Work in code after a numbered step's SQL, by step.
void afterStep(std::size_t step, Connection& c, std::ostream& report) {
    if (step == 3)
        fillUserNameKeys(c, report);
}

// An error text on one line: the store's messages may span several.
std::string oneLine(std::string text) {
    for (char& ch : text)
        if (ch == '\n' || ch == '\r')
            ch = ' ';
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// The newest step the store has run; 0 for a store without the schema yet.
std::size_t schemaVersion(Connection& c, Dialect dialect) {
    const Rows exists = dialect == Dialect::Sqlite
                            ? c.exec("SELECT 1 FROM sqlite_master WHERE type = 'table' AND "
                                     "name = 'schema_migrations'")
                            : c.exec("SELECT 1 WHERE to_regclass('schema_migrations') IS NOT NULL");
    if (exists.empty())
        return 0;
    return static_cast<std::size_t>(
        c.exec("SELECT COALESCE(MAX(version), 0) FROM schema_migrations").integer(0, 0));
}

} // namespace

// SQLite's own check of the file's pages, before anything is served from them.
void checkStoreFile(Db& db) {
    std::string verdict;
    try {
        verdict = db.read([](Connection& c) {
            const Rows r = c.exec("PRAGMA quick_check(1)");
            return r.empty() ? std::string("no answer") : r.text(0, 0);
        });
    } catch (const std::exception& e) {
        verdict = e.what();
    }
    if (verdict != "ok")
        throw StoreUnusable("the store file is damaged (" + oneLine(verdict) +
                            "): restore it from a backup");
}

namespace {

std::string forDialect(std::string_view sql, Dialect dialect) {
    const std::string_view id = dialect == Dialect::Sqlite
                                    ? "INTEGER PRIMARY KEY"
                                    : "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY";
    std::string out(sql);
    for (std::size_t at; (at = out.find("{id}")) != std::string::npos;)
        out.replace(at, 4, id);
    return out;
}

} // namespace

std::size_t knownSchemaVersion() {
    return kMigrations.size();
}

std::size_t storedSchemaVersion(Db& db) {
    return db.read([&](Connection& c) { return schemaVersion(c, db.dialect()); });
}

void migrate(Db& db) {
    migrate(db, std::cerr);
}

void migrate(Db& db, std::ostream& report) {
    migrate(db, report, kMigrations.size());
}

void migrate(Db& db, std::ostream& report, std::size_t upTo) {
    upTo = std::min(upTo, kMigrations.size());
    if (db.dialect() == Dialect::Sqlite)
        checkStoreFile(db);
    try {
        db.write([&](Connection& c) {
            if (db.dialect() == Dialect::Postgres)
                // Two processes starting on one database take turns here.
                c.script("SELECT pg_advisory_xact_lock(7262013)");
            const std::size_t done = schemaVersion(c, db.dialect());
            if (done > kMigrations.size())
                throw StoreUnusable("the store was made by a newer sabora-server (schema " +
                                    std::to_string(done) + "; this one knows up to " +
                                    std::to_string(kMigrations.size()) +
                                    "): run that version or a newer one");
            if (done == 0)
                c.script("CREATE TABLE IF NOT EXISTS schema_migrations (version BIGINT PRIMARY "
                         "KEY)");
            for (std::size_t v = done; v < upTo; ++v) {
                if (!kMigrations[v].sqliteOnly || db.dialect() == Dialect::Sqlite)
                    c.script(forDialect(kMigrations[v].sql, db.dialect()));
                afterStep(v + 1, c, report);
                c.exec("INSERT INTO schema_migrations (version) VALUES ($1)",
                       {static_cast<std::int64_t>(v + 1)});
            }
            // Every login writes: a store this process may only read would fail them all.
            c.exec("INSERT INTO attempts (kind, subject, at) VALUES ('store-check', '', 0)");
            c.exec("DELETE FROM attempts WHERE kind = 'store-check'");
        });
    } catch (const StoreUnusable&) {
        throw;
    } catch (const std::exception& e) {
        throw StoreUnusable("cannot write to the store: " + oneLine(e.what()));
    }
}

} // namespace sabora::server
