/*
 * Runs Argon2id in forked child processes, each reached over its own socket pair. hash and verify
 * build a request, and ask borrows an idle socket, sends the request, waits for the one reply and
 * puts the socket back. The mutex guards the idle list and the live count but is not held while a
 * helper works, so several can hash at once. A helper that stops answering is dropped from the
 * count, and with none left ask throws Gone.
 */
#include "server/accounts/HashWorkers.h"

#include <sodium.h>

#include <csignal>
#include <cstring>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sabora::server {
namespace {

// Requests: 'h' opsLimit memLimit secret, or 'v' storedLength stored secret.
// Replies: 'y' and the hash (or nothing), or 'n'.
constexpr std::size_t kMaxMessage = 64 * 1024;

// Values go as raw bytes in this machine's layout, which suits both ends because the helpers are
// forks of this same process.
template <typename T> void put(std::string& out, T value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Copies the bytes out, since a value inside the message need not be aligned, and moves the view
// past it.
template <typename T> T take(std::string_view& in) {
    T value{};
    if (in.size() < sizeof value)
        throw std::runtime_error("short hashing request");
    std::memcpy(&value, in.data(), sizeof value);
    in.remove_prefix(sizeof value);
    return value;
}

// Takes the fields in the order hash and verify put them; whatever is left after them is the
// secret, so its length is not sent.
std::string answer(std::string_view in) {
    const char op = take<char>(in);
    if (op == 'h') {
        const auto ops = take<unsigned long long>(in);
        const auto mem = take<std::size_t>(in);
        char out[crypto_pwhash_STRBYTES];
        if (crypto_pwhash_str_alg(out, in.data(), in.size(), ops, mem,
                                  crypto_pwhash_ALG_ARGON2ID13) != 0)
            return "n";
        return std::string("y") + out;
    }
    const auto length = take<std::uint32_t>(in);
    // The length comes from the message, so it is checked against both the longest hash libsodium
    // makes and the bytes that are there.
    if (length >= crypto_pwhash_STRBYTES || length > in.size())
        return "n";
    const std::string stored(in.substr(0, length));
    in.remove_prefix(length);
    return crypto_pwhash_str_verify(stored.c_str(), in.data(), in.size()) == 0 ? "y" : "n";
}

[[noreturn]] void serveHelper(int socket) {
    std::string buffer(kMaxMessage, '\0');
    for (;;) {
        // A SOCK_SEQPACKET socket keeps message boundaries, so one recv yields one whole request.
        // It returns 0 once the server has closed its end, and _exit then leaves without running
        // the exit handlers copied from the server.
        const ssize_t n = recv(socket, buffer.data(), buffer.size(), 0);
        if (n <= 0)
            _exit(0);
        std::string reply(1, 'n');
        try {
            reply = answer(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
        } catch (const std::exception&) {
            // A malformed request is refused; reply stays "n".
        }
        if (send(socket, reply.data(), reply.size(), MSG_NOSIGNAL) < 0)
            _exit(0);
    }
}

} // namespace

HashWorkers::HashWorkers(int count) {
    // Done before the forks, so the children inherit a libsodium that is ready.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not start");
    for (int i = 0; i < count; ++i) {
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
            throw std::runtime_error("cannot make a socket for a hashing helper");
        const pid_t pid = fork();
        if (pid < 0)
            throw std::runtime_error("cannot start a hashing helper");
        if (pid == 0) {
            // The helper ends with the server, however the server ends.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            close(pair[0]);
            // The child also inherited the server's ends of the earlier helpers' sockets. If it
            // kept them open, those helpers would not see the end of their connection when the
            // server closes it.
            for (const Helper& h : m_helpers)
                close(h.socket);
            serveHelper(pair[1]);
        }
        // With the helper's end open only in the helper, its death ends the connection and a
        // waiting recv returns.
        close(pair[1]);
        m_helpers.push_back({pid, pair[0]});
        m_idle.push_back(pair[0]);
        ++m_live;
    }
}

// All sockets are closed first, which makes the helpers exit; the waits then reap them. The other
// order would wait for helpers that are still listening.
HashWorkers::~HashWorkers() {
    for (const Helper& h : m_helpers)
        close(h.socket);
    for (const Helper& h : m_helpers)
        waitpid(h.pid, nullptr, 0);
}

std::string HashWorkers::ask(const std::string& request) {
    if (request.size() > kMaxMessage)
        throw std::runtime_error("secret too long to hash");
    int socket;
    {
        std::unique_lock lock(m_mutex);
        // Also wakes when no helper is alive, as no socket would then ever come back.
        m_available.wait(lock, [this] { return !m_idle.empty() || m_live == 0; });
        if (m_live == 0)
            throw Gone();
        socket = m_idle.back();
        m_idle.pop_back();
    }
    // Room for the 'y' and the longest hash.
    std::string reply(crypto_pwhash_STRBYTES + 1, '\0');
    ssize_t n = send(socket, request.data(), request.size(), MSG_NOSIGNAL);
    if (n == static_cast<ssize_t>(request.size()))
        n = recv(socket, reply.data(), reply.size(), 0);
    {
        std::lock_guard lock(m_mutex);
        if (n > 0)
            m_idle.push_back(socket);
        else
            --m_live; // the helper has gone; its socket is not used again
    }
    // Wakes all waiters, because after the last helper's loss each of them has to throw Gone.
    m_available.notify_all();
    if (n <= 0)
        throw Gone();
    reply.resize(static_cast<std::size_t>(n));
    return reply;
}

// Needs no lock: the list does not change after the constructor.
std::vector<pid_t> HashWorkers::pids() const {
    std::vector<pid_t> out;
    for (const Helper& h : m_helpers)
        out.push_back(h.pid);
    return out;
}

std::string HashWorkers::hash(std::string_view secret, HashCost cost) {
    std::string request("h");
    // The field types of HashCost fix the widths sent, so they have to match the types answer
    // takes.
    put(request, cost.opsLimit);
    put(request, cost.memLimit);
    request.append(secret);
    const std::string reply = ask(request);
    // A plain runtime_error rather than Gone: the helper did answer, so Passwords does not hash
    // again in its own process.
    if (reply.empty() || reply[0] != 'y')
        throw std::runtime_error("out of memory while hashing a password");
    return reply.substr(1);
}

bool HashWorkers::verify(std::string_view storedHash, std::string_view secret) {
    std::string request("v");
    put(request, static_cast<std::uint32_t>(storedHash.size()));
    request.append(storedHash);
    request.append(secret);
    return ask(request) == "y";
}

} // namespace sabora::server
