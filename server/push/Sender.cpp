/*
 * Delivers queued push messages over HTTPS from one background thread. Each round takes the due
 * messages, sends them one after another and records every result before going on to the next,
 * then sleeps until the next message is due, a poll has passed or someone wakes it. Sending checks
 * the endpoint, the keys and the resolved addresses, encrypts the text and posts it with curl,
 * which may connect only to the addresses that were checked. Stopping sets a shared flag that the
 * loop and a running transfer both watch, ends the sleep and joins the thread.
 */
#include "server/push/Sender.h"

#include "server/push/Address.h"
#include "server/push/Encryption.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <set>
#include <stdexcept>

namespace sabora::server::push {
namespace {

using CurlPtr = std::unique_ptr<CURL, Freer<curl_easy_cleanup>>;
using SlistPtr = std::unique_ptr<curl_slist, Freer<curl_slist_free_all>>;

constexpr long kConnectSeconds = 10;
// Bounds the whole transfer, connecting included, so that one silent server cannot hold up the
// messages behind it for longer.
constexpr long kTotalSeconds = 30;

// What push services' answers mean beyond 2xx (sent), 5xx (try again) and the rest (refused
// for good).
struct StatusMeaning {
    long status;
    Outcome outcome;
};
constexpr std::array kStatusMeanings{
    StatusMeaning{404, Outcome::Gone},     // no such subscription
    StatusMeaning{410, Outcome::Gone},     // the subscription has expired
    StatusMeaning{429, Outcome::TryAgain}, // too many messages for now
};

// The table goes first, since its 4xx codes would otherwise fall through to Failed. So 201 is
// Sent, 503 and 0 (no answer) are TryAgain, and 400 is Failed, as is a redirect, which post does
// not follow.
Outcome outcomeOf(long status) {
    for (const StatusMeaning& m : kStatusMeanings)
        if (m.status == status)
            return m.outcome;
    if (status >= 200 && status < 300)
        return Outcome::Sent;
    if (status >= 500 || status == 0)
        return Outcome::TryAgain;
    return Outcome::Failed;
}

struct Posted {
    long status = 0; // 0: no answer came
    std::string error;
};

// Adds a line and hands the list back; an empty pointer starts a new one.
SlistPtr append(SlistPtr list, const std::string& line) {
    curl_slist* longer = curl_slist_append(list.get(), line.c_str());
    if (longer == nullptr)
        throw std::bad_alloc();
    // Released only after success: the returned pointer now owns the same nodes. Had the append
    // failed, list would still own them and free them during the throw.
    list.release();
    return SlistPtr(longer);
}

// The names to connect to: the host at its port, pinned to the addresses checked, so no
// second lookup can lead anywhere else.
std::string pinned(const PushAddress& to, const Route& route) {
    std::string entry = to.host + ":" + std::to_string(to.port) + ":";
    for (std::size_t i = 0; i < route.addresses.size(); ++i) {
        const std::string& a = route.addresses[i];
        // Brackets keep the colons of an IPv6 address apart from those that separate the entry's
        // fields. One address of each kind gives host:443:a,[b].
        entry += (i ? "," : "") + (a.find(':') != std::string::npos ? "[" + a + "]" : a);
    }
    return entry;
}

// Claims to have used all the bytes; a smaller number would make curl end the transfer with a
// write error. Only the status of an answer matters here.
std::size_t discard(char*, std::size_t size, std::size_t count, void*) {
    return size * count;
}

// The last guard: a socket opens only towards an address that was checked, whatever curl
// would otherwise have looked up.
curl_socket_t openChecked(void* checked, curlsocktype, curl_sockaddr* to) {
    const auto& addresses = *static_cast<const std::vector<std::string>*>(checked);
    char text[INET6_ADDRSTRLEN] = {};
    if (to->family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&to->addr)->sin_addr, text,
                  sizeof text);
    else if (to->family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&to->addr)->sin6_addr, text,
                  sizeof text);
    // The comparison is by text, so the route's addresses must be spelled the way inet_ntop spells
    // them. For any other address family the text stays empty.
    if (std::find(addresses.begin(), addresses.end(), std::string(text)) == addresses.end())
        return CURL_SOCKET_BAD;
    return ::socket(to->family, to->socktype, to->protocol);
}

// Anything but 0 makes curl give up the transfer. post then reports status 0, which outcomeOf
// reads as TryAgain.
int abortWhenStopping(void* stopping, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::atomic<bool>*>(stopping)->load() ? 1 : 0;
}

// Makes one request and reports either the HTTP status or, with status 0, curl's reason for having
// none. Curl keeps pointers to the body, both lists, the addresses and the stop flag, so all of
// them must outlive curl_easy_perform.
Posted post(const std::string& url, const PushAddress& to, const Route& route,
            const std::string& body, const std::vector<std::string>& headerLines, bool allowLocal,
            const std::atomic<bool>& stopping) {
    CurlPtr curl(curl_easy_init());
    if (!curl)
        return {0, "cannot start a transfer"};
    SlistPtr headers;
    for (const std::string& line : headerLines)
        headers = append(std::move(headers), line);
    SlistPtr resolve;
    // An address written as numbers needs no lookup, so there is no name to pin; openChecked still
    // applies to it.
    if (!to.ipLiteral)
        resolve = append(std::move(resolve), pinned(to, route));
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, allowLocal ? "http,https" : "https");
    // A proxy would look the name up itself, past the check.
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    curl_easy_setopt(c, CURLOPT_RESOLVE, resolve.get());
    curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, openChecked);
    curl_easy_setopt(c, CURLOPT_OPENSOCKETDATA,
                     const_cast<std::vector<std::string>*>(&route.addresses));
    // A redirect would lead to an address that nobody checked.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
    // The body is binary and may hold zero bytes, so curl must be told its size rather than
    // measure it as a string.
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, kTotalSeconds);
    // Keeps curl from using signals for its timeouts, which would disturb a program with several
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, discard);
    // Progress is off by default, and without this line abortWhenStopping would never be called.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, abortWhenStopping);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(&stopping));
    const CURLcode result = curl_easy_perform(c);
    if (result != CURLE_OK)
        return {0, curl_easy_strerror(result)};
    Posted posted;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &posted.status);
    return posted;
}

// Kept keys carry no padding, so they are decoded directly. Damaged ones give nullopt, for which
// send drops the subscription.
std::optional<ReceiverKeys> receiverKeys(const Taken& m) {
    const std::optional<std::string> point = fromBase64Url(m.p256dh);
    std::optional<std::string> auth = fromBase64Url(m.auth);
    if (!point || !auth || auth->size() != kAuthBytes)
        return std::nullopt;
    std::optional<EcKey> key = EcKey::fromPoint(*point);
    if (!key)
        return std::nullopt;
    return ReceiverKeys{std::move(*key), std::move(*auth)};
}

} // namespace

void SystemWaits::until(std::int64_t when) {
    std::unique_lock lock(m_mutex);
    // The condition is tested before waiting as well, so a wake that came while the thread was
    // busy is not lost, and a spurious wakeup does not end the wait early.
    m_changed.wait_until(lock, std::chrono::system_clock::time_point(std::chrono::seconds(when)),
                         [&] { return m_woken || m_stopped; });
    // Several wakes before this point count as one. m_stopped is not reset, so after stop each
    // further wait returns at once.
    m_woken = false;
}

void SystemWaits::wake() {
    std::lock_guard lock(m_mutex);
    m_woken = true;
    m_changed.notify_all();
}

void SystemWaits::stop() {
    std::lock_guard lock(m_mutex);
    m_stopped = true;
    m_changed.notify_all();
}

PushSender::CurlGlobal::CurlGlobal() {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        throw std::runtime_error("cannot start libcurl");
}

PushSender::CurlGlobal::~CurlGlobal() {
    curl_global_cleanup();
}

PushSender::PushSender(Db& db, const Vapid& vapid, const Clock& clock, PushSettings settings,
                       std::unique_ptr<Waits> waits, std::ostream& log)
    : m_db(db), m_vapid(vapid), m_clock(clock), m_settings(std::move(settings)),
      m_waits(std::move(waits)), m_log(log) {}

// The thread uses this object's members, so it has to be joined before they go; destroying a
// std::thread that is still joinable would also end the program.
PushSender::~PushSender() {
    stop();
}

// A second call while the thread exists does nothing. stop leaves m_stopping set, so a thread
// started after it would end at once.
void PushSender::start() {
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
}

void PushSender::stop() {
    // The flag is set before the wait is ended, so the thread finds it when it wakes. It also
    // breaks off a running transfer, which the join would otherwise have to wait for.
    m_stopping = true;
    m_waits->stop();
    if (m_thread.joinable())
        m_thread.join();
}

void PushSender::run() {
    while (!m_stopping) {
        std::optional<std::int64_t> next;
        // An exception, say from the database, is logged and costs only this round; next stays
        // empty, so the following round comes after one poll.
        try {
            sendDue();
            next = nextDue(m_db);
        } catch (const std::exception& e) {
            m_log << "sabora-server: push: " << e.what() << "\n";
        }
        // Messages that another process queues are seen within the poll.
        const std::int64_t now = m_clock.now();
        const std::int64_t poll = now + m_settings.pollSeconds;
        if (!m_stopping)
            m_waits->until(next ? std::min(*next, poll) : poll);
    }
}

int PushSender::sendDue() {
    const std::int64_t takenAt = m_clock.now();
    // A read first: most looks find nothing, and need no write.
    if (const std::optional<std::int64_t> next = nextDue(m_db); !next || *next > takenAt)
        return 0;
    int sent = 0;
    std::set<std::int64_t> gone; // subscriptions removed during this look
    // takeDue gets the same takenAt, so the deadline tested below is the one written to the rows.
    // Messages left over by the break stay queued and come due when the lease ends.
    for (const Taken& message : takeDue(m_db, takenAt, m_settings)) {
        // Past its lease another process may have taken the message: it is theirs now.
        if (m_stopping || m_clock.now() >= takenAt + m_settings.leaseSeconds)
            break;
        if (gone.contains(message.subscriptionId))
            continue; // removed with its subscription
        const Outcome outcome = send(message);
        recordOutcome(m_db, message, outcome, m_clock.now(), m_settings);
        sent += outcome == Outcome::Sent;
        if (outcome == Outcome::Gone)
            gone.insert(message.subscriptionId);
    }
    return sent;
}

// Turns one message into an outcome, running the checks that need no network before the name
// lookup. Exceptions other than a text that is too long pass through to run; no outcome is
// recorded then, and the message waits for its lease to end.
Outcome PushSender::send(const Taken& message) {
    const auto note = [&](const std::string& what) {
        m_log << "sabora-server: push message " << message.id << ": " << what << "\n";
    };
    // Checked again although addSubscription did so: allowLocal may have changed since the
    // subscription was kept.
    if (const std::string refusal = checkEndpoint(message.endpoint, m_settings.allowLocal);
        !refusal.empty()) {
        note(refusal + "; the subscription is removed");
        return Outcome::Gone;
    }
    std::string unused;
    // Dereferenced without a test, which relies on checkEndpoint having accepted the same text
    // just above.
    const PushAddress to = *parsePushAddress(message.endpoint, unused);
    const std::optional<ReceiverKeys> keys = receiverKeys(message);
    if (!keys) {
        note("the subscription's keys are damaged; it is removed");
        return Outcome::Gone;
    }
    const Route route = resolveRoute(to, m_settings.allowLocal);
    // A refusal concerns the address itself and ends the subscription, while a failure of the
    // lookup may pass and is tried again.
    if (!route.refusal.empty()) {
        note(route.refusal + "; the subscription is removed");
        return Outcome::Gone;
    }
    if (!route.failure.empty()) {
        note(route.failure);
        return Outcome::TryAgain;
    }
    std::string body;
    try {
        // The text stays the same on every try, so one that is too long now would be too long
        // again: it fails for good, and the subscription stays.
        body = encryptMessage(message.text, *keys);
    } catch (const std::invalid_argument& e) {
        note(e.what());
        return Outcome::Failed;
    }
    // The header named without a value stops curl from sending "Expect: 100-continue" and waiting
    // for the server's leave before it sends the body.
    const std::vector<std::string> headers{
        "TTL: " + std::to_string(m_settings.ttlSeconds),
        "Content-Encoding: aes128gcm",
        "Content-Type: application/octet-stream",
        "Authorization: " + m_vapid.authorization(to, m_clock.now()),
        "Expect:",
    };
    const Posted posted =
        post(message.endpoint, to, route, body, headers, m_settings.allowLocal, m_stopping);
    const Outcome outcome = outcomeOf(posted.status);
    if (outcome != Outcome::Sent)
        note(posted.status ? "the push service answered " + std::to_string(posted.status)
                           : posted.error);
    return outcome;
}

} // namespace sabora::server::push
