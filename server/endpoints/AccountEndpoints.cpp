// Registration, login and password recovery.
#include "server/accounts/AccountIds.h"
#include "server/accounts/DeviceCookies.h"
#include "server/accounts/HashAdmission.h"
#include "server/accounts/Limiter.h"
#include "server/accounts/Passwords.h"
#include "server/accounts/Sessions.h"
#include "server/common/Refusal.h"
#include "server/common/UserNames.h"
#include "server/endpoints/Endpoints.h"
#include "server/endpoints/LoginReply.h"
#include "server/store/Store.h"
#include "wire/Endpoints.h"
#include "wire/PasswordRules.h"
#include "wire/Separators.h"
#include "wire/Text.h"

#include <array>

namespace sabora::server {
namespace {

constexpr std::string_view kNoMatch = wire::reply::NoMatch;
constexpr std::string_view kNameTaken = "This user name is already taken.";
constexpr std::string_view kRecoveryGuess = "recovery";

struct FieldRule {
    std::string_view field;
    std::string_view label;
    std::size_t maxCharacters;
    bool required;
};

// The registration form's texts, checked in the order the form sends them.
constexpr std::array<FieldRule, 13> kRegistrationFields{{
    {"Name", "Name", 100, true},
    {"Student_Mobile", "Student mobile", 40, false},
    {"Parent_Mobile", "Parent mobile", 40, false},
    {"Government", "Governorate", 60, false},
    {"Home_Phone", "Home phone", 40, false},
    {"School", "School", 100, false},
    {"Year", "Year", 40, false},
    {"Branch", "Branch", 40, false},
    {"Location", "Location", 100, false},
    {"Other_Location", "Other location", 100, false},
    {"User_Name", "User name", 50, true},
    {"Security_Question", "Security question", 200, false},
    {"Security_Question_Answer", "Security answer", 200, true},
}};

// The first problem of the form in words the student can act on, or empty when it is fine.
std::string registrationProblem(const Form& form) {
    for (const FieldRule& rule : kRegistrationFields) {
        const auto value = form.find(rule.field);
        if (!value && rule.field != "Branch")
            throw badRequest("Missing field " + std::string(rule.field) + ".");
        const std::string_view v = value.value_or("");
        if (rule.required && v.empty())
            return std::string(rule.label) + " is required.";
        if (characterCount(v) > rule.maxCharacters)
            return std::string(rule.label) + " is too long (at most " +
                   std::to_string(rule.maxCharacters) + " characters).";
    }
    const std::string_view password = form.require("Password");
    if (!passwordAcceptable(password) || password.size() > 128)
        return "The password needs at least 6 characters, a digit, and must not be a number.";
    return {};
}

bool userNameTaken(Connection& c, const std::string& userName) {
    return !c.exec("SELECT 1 FROM accounts WHERE username_key = $1", {userNameKey(userName)})
                .empty();
}

bool userNameTaken(Store& store, const std::string& userName) {
    return store.read([&](Connection& c) { return userNameTaken(c, userName); });
}

std::string registration(Call& call) {
    const Form& f = call.form;
    if (std::string problem = registrationProblem(f); !problem.empty())
        return problem;
    const std::string userName(trimUserName(f.require("User_Name")));
    if (userName.empty())
        return "User name is required.";
    if (auto problem = userNameProblem(userName))
        return *problem;
    const auto wantedId = parseInt32(f.require("ID"));
    auto text = [&](std::string_view name) { return std::string(f.find(name).value_or("")); };
    const std::string location = text("Location");
    const std::string centre = location == "Other" ? text("Other_Location") : location;
    // Every field and the user name are checked before any hashing, so a taken name costs
    // nothing; the name is checked again in the transaction, as another may take it meanwhile.
    if (userNameTaken(call.store, userName))
        return std::string(kNameTaken);
    const auto admitted = admitPasswordWork(call);
    // Hashing happens before the transaction, so the store is never held during it.
    const std::string passwordHash = call.passwords().hash(f.require(wire::field::Password));
    const std::string answerHash =
        call.passwords().hash(f.require(wire::field::Security_Question_Answer));
    return retryOnConstraint([&] {
        return call.store.write([&](Connection& c) -> std::string {
            // Two registrations of names that compare equal take turns here.
            serialiseOn(call.services.db, c, "username\n" + userNameKey(userName));
            if (userNameTaken(c, userName))
                return std::string(kNameTaken);
            const std::int64_t id =
                freeAccountId(c, wantedId ? std::optional<std::int64_t>(*wantedId) : std::nullopt);
            c.exec("INSERT INTO accounts (id, kind, username, password_hash, name, "
                   "student_mobile, parent_mobile, home_phone, government, school, "
                   "school_year, branch, location, other_location, centre, "
                   "security_question, security_answer_hash, created_at, username_key) VALUES "
                   "($1, 's', $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, "
                   "$16, $17, $18)",
                   {id, userName, passwordHash, text("Name"), text("Student_Mobile"),
                    text("Parent_Mobile"), text("Home_Phone"), text("Government"), text("School"),
                    text("Year"), text("Branch"), location, text("Other_Location"), centre,
                    text("Security_Question"), answerHash, call.services.clock.now(),
                    userNameKey(userName)});
            return "";
        });
    });
}

std::string verifyCredentials(Call& call) {
    const std::string_view userName = call.form.require("UserName");
    const std::string_view password = call.form.require("Password");
    const std::string key = userNameKey(userName);
    if (key.empty())
        return std::string(kNoMatch);
    const auto admitted = admitPasswordWork(call);
    const auto rules = loginGuessRules(call, key);
    // The guess is counted before the password is checked; a blocked one is neither checked
    // nor counted, and the block ends with its window. It is told apart from a wrong password,
    // since the right one is turned down too.
    const auto reservation =
        call.store.write([&](Connection& c) { return reserveGuess(call, c, rules); });
    if (!reservation)
        return std::string(wire::reply::SignInSlowed);
    const Rows r = call.store.read([&](Connection& c) {
        // Of names that compared equal before the keys, the one spelt as typed comes first.
        return c.exec("SELECT id, kind, password_hash, name, student_mobile, centre "
                      "FROM accounts WHERE username_key = $1 "
                      "ORDER BY CASE WHEN username = $2 THEN 0 ELSE 1 END, id LIMIT 1",
                      {key, std::string(userName)});
    });
    // An unknown name costs the same check as a wrong password.
    Passwords& passwords = call.passwords();
    if (!passwords.verify(r.empty() ? passwords.dummyHash() : r.text(0, 2), password) || r.empty())
        return std::string(kNoMatch);
    const std::int64_t id = r.integer(0, 0);
    const bool lasting = call.form.find(wire::field::StaySignedIn) == "1";
    call.store.write([&](Connection& c) {
        releaseGuess(c, rules, *reservation);
        startSession(call, c, id, lasting);
    });
    return loginReply(id, r.text(0, 1), r.text(0, 3), r.text(0, 4), r.text(0, 5));
}

std::string forgotPassword(Call& call) {
    const Form& f = call.form;
    const std::string userName = userNameKey(f.require("UserName"));
    const std::string studentPhone(f.require("StudnetPhoneNuber"));
    const std::string parentPhone(f.require("ParentPhoneNuber"));
    const auto id = parseInt32(f.require("ID"));
    const std::string question(f.require("SQ"));
    const std::string_view answer = f.require("SQA");
    if (userName.empty())
        return "ERROR";
    const auto admitted = admitPasswordWork(call);
    // Counted like a login, before the answer is checked.
    const auto rules = accountGuessRules(call, kRecoveryGuess, userName);
    const auto reservation =
        call.store.write([&](Connection& c) { return reserveGuess(call, c, rules); });
    if (!reservation)
        return "ERROR";
    const Rows r = !id ? Rows{} : call.store.read([&](Connection& c) {
        return c.exec("SELECT security_answer_hash, student_mobile, parent_mobile FROM accounts "
                      "WHERE username_key = $1 AND id = $2 AND kind = 's' AND "
                      "security_question = $3",
                      {userName, std::int64_t{*id}, question});
    });
    // The numbers were kept as typed at registration, in whichever digits the phone gave.
    const bool phonesMatch = !r.empty() &&
                             westernDigits(r.view(0, 1)) == westernDigits(studentPhone) &&
                             westernDigits(r.view(0, 2)) == westernDigits(parentPhone);
    // A wrong field costs the same check as a wrong answer.
    Passwords& passwords = call.passwords();
    if (!passwords.verify(phonesMatch ? r.text(0, 0) : passwords.dummyHash(), answer) ||
        !phonesMatch)
        return "ERROR";
    call.store.write([&](Connection& c) {
        releaseGuess(c, rules, *reservation);
        grantPasswordReset(call, c, *id);
    });
    return "VALID";
}

std::string changePassword(Call& call) {
    const std::string_view password = call.form.require("Password");
    const auto id = parseInt32(call.form.require("ID"));
    if (!id)
        throw badRequest("Field ID must be a whole number.");
    if (!passwordAcceptable(password) || password.size() > 128)
        throw badRequest(
            "The password needs at least 6 characters, a digit, and must not be a number.");
    // The cheap check first, so no one without a grant can make the server hash.
    if (!call.store.read([&](Connection& c) { return hasPasswordReset(call, c, *id); }))
        throw forbidden("No password change was granted to this session for this account.");
    const auto admitted = admitPasswordWork(call);
    const std::string hash = call.passwords().hash(password);
    const bool changed = call.store.write([&](Connection& c) {
        if (!takePasswordReset(call, c, *id))
            return false;
        c.exec("UPDATE accounts SET password_hash = $1 WHERE id = $2", {hash, std::int64_t{*id}});
        endOtherSessions(call, c, *id);
        return true;
    });
    if (!changed)
        throw forbidden("No password change was granted to this session for this account.");
    return "Password changed.";
}

} // namespace

void addAccountEndpoints(Endpoints& out) {
    // Anyone may call them; the password change checks its session's grant itself, after the
    // new password's rules, as it always has.
    namespace e = wire::endpoint;
    out.push_back(row(e::registration, {}, Lane::Hash, registration));
    out.push_back(row(e::Verify_Credentials, {}, Lane::Hash, verifyCredentials));
    out.push_back(row(e::ForgotPassword, {}, Lane::Hash, forgotPassword));
    out.push_back(row(e::ChangePassword, {}, Lane::Hash, changePassword));
}

} // namespace sabora::server
