/*
 * Runs the real server on a thread of the test process, over a store made for it, and drives it in
 * two ways: admin commands are called in process, while users' requests go over HTTP. A Browser
 * sends the cookies it holds and takes the reply's cookie back into its jar, so a sign-in carries
 * over to its later requests. The helpers that make teachers, staff, students and codes are built
 * on these two ways. Start-up goes from store to database, migration, server and thread, and the
 * destructor takes them down the other way round.
 */
#include "TestServer.h"

#include "PgCluster.h"
#include "server/store/Migrations.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <netinet/in.h>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace sabora::test {
namespace {

// One PostgreSQL server per test run: the one the ctest fixture started (its directory in
// the file named by SABORA_TEST_PG_FILE), or else one started here on first use and stopped
// at exit.
const PgCluster& sharedCluster() {
    // A static local is set up once even when threads race to it. An unset or empty variable, a
    // file that cannot be read and an empty first line all fall through to a cluster started here.
    static PgCluster cluster = [] {
        if (const char* file = std::getenv("SABORA_TEST_PG_FILE"); file && *file) {
            std::ifstream in(file);
            std::string dir;
            if (std::getline(in, dir) && !dir.empty())
                return PgCluster::attach(dir);
        }
        return PgCluster::start(false);
    }();
    return cluster;
}

// The process id keeps apart test processes that share one PostgreSQL server, the counter the
// stores within a process: t1234_0, then t1234_1.
std::string uniqueName() {
    static std::atomic<int> counter{0};
    return "t" + std::to_string(getpid()) + "_" + std::to_string(counter++);
}

// What snapshot() dumps, in this order. A table not named here is not compared, so a change to its
// rows would go unnoticed.
constexpr std::string_view kTables[] = {
    "teachers",
    "accounts",
    "sessions",
    "attempts",
    "codes",
    "links",
    "marks",
    "announcements",
    "answer_keys",
    "links_published",
    "push_subscriptions",
    "push_outbox",
};

} // namespace

std::string storeName(StoreKind kind) {
    return kind == StoreKind::Sqlite ? "sqlite" : "postgres";
}

std::string formEncode(const Fields& fields) {
    auto encode = [](const std::string& s) {
        std::string out;
        // Read as unsigned: isalnum() is undefined for a negative char, and %02X would print one
        // with its sign extended. The byte 0xD9 becomes %D9 and a space %20, not a plus sign.
        for (unsigned char c : s) {
            if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
                out.push_back(static_cast<char>(c));
            } else {
                // Room for the percent sign, two digits and the closing null.
                char hex[4];
                std::snprintf(hex, sizeof hex, "%%%02X", c);
                out += hex;
            }
        }
        return out;
    };
    std::string body;
    for (const auto& [k, v] : fields) {
        if (!body.empty())
            body += '&';
        body += encode(k) + "=" + encode(v);
    }
    return body;
}

// As a browser keeps them: by name, one whose value is empty or whose Max-Age is 0 dropped.
void Browser::hold(const std::string& name, const std::string& value) {
    // A name set again loses its old entry and goes to the end: after "a=1; b=2", holding a=3
    // gives "b=2; a=3".
    std::erase_if(m_jar, [&](const auto& c) { return c.first == name; });
    if (!value.empty())
        m_jar.emplace_back(name, value);
    m_cookie.clear();
    for (const auto& [n, v] : m_jar)
        m_cookie += (m_cookie.empty() ? "" : "; ") + n + "=" + v;
}

Reply Browser::keep(Reply r) {
    if (r.setCookie.empty())
        return r;
    // Name and value end at the first ';', or at the end of the text when there is none. From
    // "sid=abc; Path=/; Max-Age=0" the pair is "sid=abc", and the Max-Age then makes its value
    // empty, which hold() takes as a removal.
    const std::string pair = r.setCookie.substr(0, r.setCookie.find(';'));
    const std::size_t eq = pair.find('=');
    if (eq == std::string::npos)
        return r;
    const bool expired = r.setCookie.find("Max-Age=0") != std::string::npos;
    hold(pair.substr(0, eq), expired ? std::string() : pair.substr(eq + 1));
    return r;
}

void Browser::setCookie(std::string c) {
    m_jar.clear();
    m_cookie.clear();
    std::size_t at = 0;
    while (at < c.size()) {
        // After the last part find() gives npos, which min() brings down to the size; the position
        // then passes the end and the loop stops.
        const std::size_t end = std::min(c.find(';', at), c.size());
        std::string part = c.substr(at, end - at);
        // A part of nothing but spaces gives npos here, is erased whole and then skipped.
        part.erase(0, part.find_first_not_of(' '));
        if (const std::size_t eq = part.find('='); eq != std::string::npos)
            hold(part.substr(0, eq), part.substr(eq + 1));
        else if (!part.empty())
            hold(part, "");
        at = end + 1;
    }
    // The jar stays empty in this case, so cookieValue() finds nothing, and the next hold()
    // rebuilds the header from the jar without this text.
    if (m_jar.empty())
        m_cookie = c; // whatever a test sends as it is
}

std::string Browser::cookieValue(const std::string& name) const {
    for (const auto& [n, v] : m_jar)
        if (n == name)
            return v;
    return {};
}

namespace {

Reply toReply(const httplib::Result& res) {
    Reply r;
    if (!res)
        return r;
    r.status = res->status;
    r.body = res->body;
    // Of several headers with this name the first is taken, so one cookie a reply reaches the jar.
    r.setCookie = res->get_header_value("Set-Cookie");
    r.location = res->get_header_value("Location");
    return r;
}

} // namespace

Reply Browser::post(const std::string& path, const Fields& fields) {
    return postRaw(path, formEncode(fields));
}

void Browser::prepare(httplib::Client& client) const {
    if (m_source.empty())
        return;
    // The port stays zero, which lets the system choose it; only the address is fixed. The lambda
    // below holds a copy, because it runs when the client opens its socket, after this method has
    // returned.
    sockaddr_in from{};
    from.sin_family = AF_INET;
    if (inet_pton(AF_INET, m_source.c_str(), &from.sin_addr) != 1)
        throw std::invalid_argument("not an IPv4 address: " + m_source);
    client.set_socket_options(
        [from](socket_t s) { ::bind(s, reinterpret_cast<const sockaddr*>(&from), sizeof from); });
}

Reply Browser::postRaw(const std::string& path, const std::string& body) {
    // A new client for each request: what lasts between requests is the jar and the source
    // address, not a connection.
    httplib::Client cli("127.0.0.1", m_port);
    prepare(cli);
    httplib::Headers headers;
    if (!m_cookie.empty())
        headers.emplace("Cookie", m_cookie);
    return keep(toReply(cli.Post(path, headers, body, "application/x-www-form-urlencoded")));
}

Reply Browser::get(const std::string& path) {
    httplib::Client cli("127.0.0.1", m_port);
    prepare(cli);
    httplib::Headers headers;
    if (!m_cookie.empty())
        headers.emplace("Cookie", m_cookie);
    return keep(toReply(cli.Get(path, headers)));
}

TestStore::TestStore(StoreKind kind) : m_kind(kind) {
    if (kind == StoreKind::Sqlite) {
        // mkdtemp() writes the real name over the X's, so it needs a string it can change, and
        // pattern holds the directory's path afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "sabora-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary directory");
        m_dir = pattern;
        m_url = "sqlite:" + m_dir + "/test.db";
    } else {
        m_database = uniqueName();
        m_url = sharedCluster().createDatabase(m_database);
    }
}

TestStore::~TestStore() {
    if (m_kind == StoreKind::Sqlite) {
        // With an error_code a failed removal is passed over instead of throwing out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    } else {
        sharedCluster().dropDatabase(m_database);
    }
}

server::Listen TestServer::listenDefaults() {
    server::Listen listen;
    // Zero asks the system for a free port; bind() returns the one it got.
    listen.port = 0;
    listen.threads = 16;
    listen.loops = 2;
    return listen;
}

TestServer::TestServer(StoreKind kind, server::Settings settings, std::string pictureBase64,
                       server::Listen listen, std::shared_ptr<server::Observability> watch)
    : m_kind(kind), m_store(kind), m_db(server::openDb(m_store.url(), 16)), m_settings(settings),
      m_passwords(std::make_unique<server::Passwords>(server::HashCost::minimum(), 4)) {
    server::migrate(*m_db);
    // The observer has to be in listen before the server is built from it; the watch itself is
    // handed over afterwards.
    if (watch)
        listen.observe = watch->observer();
    m_server = std::make_unique<server::Server>(
        server::Services{
            *m_db, m_clock, *m_passwords, m_settings,
            pictureBase64.empty() ? nullptr
                                  : std::make_shared<const std::string>(std::move(pictureBase64)),
            [this] {
                // What the sender would find on its first look, a read.
                m_queuedAtWake =
                    static_cast<int>(m_db->read([](server::Connection& c) {
                                             return c.exec("SELECT COUNT(*) FROM push_outbox "
                                                           "WHERE state = 'queued'");
                                         })
                                         .integer(0, 0));
                // Raised after the figure above is stored, so a test that sees the new count also
                // sees a queued figure from this wake or a later one.
                ++m_pushWakes;
            }},
        listen);
    if (watch)
        m_server->serveObservability(std::move(watch));
    // Bound before the thread starts, so the port is known to the request below and to the
    // browsers made later.
    m_port = m_server->bind();
    m_thread = std::thread([this] { m_server->run(); });
    // stop() ends only a server that already serves: one answer first, so that a test that
    // sends no request cannot stop the server before it serves and then wait on it for ever.
    Browser(m_port).get("/");
}

// The thread is joined before the server it runs in is destroyed, and the server goes before the
// database it uses. m_store is destroyed after this body, so the file or database is removed once
// m_db is gone.
TestServer::~TestServer() {
    m_server->stop();
    m_thread.join();
    m_server.reset();
    m_db.reset();
}

TestServer::AdminResult TestServer::admin(const std::vector<std::string>& args,
                                          const std::string& input) {
    // The command reads its standard input from this string, such as the password line that
    // staff() passes.
    std::istringstream in(input);
    std::ostringstream out, err;
    const int status =
        server::runAdmin(*m_db, *m_passwords, m_clock, args, server::AdminIo{in, out, err});
    return {status, out.str(), err.str()};
}

void TestServer::addTeacher(const std::string& wireName, const std::string& subject) {
    const auto r = admin({"add-teacher", "--name", wireName, "--subject", subject});
    if (r.status != 0)
        throw std::runtime_error("add-teacher failed: " + r.err);
}

std::pair<Browser, std::int64_t> TestServer::staff(const std::string& teacher,
                                                   const std::string& user) {
    const auto r =
        admin({"add-staff", "--username", user, "--name", "Staff " + user, "--teacher", teacher},
              "staff123\n");
    if (r.status != 0)
        throw std::runtime_error("add-staff failed: " + r.err);
    Browser b = browser();
    const Reply login =
        b.post("/Verify_Credentials.php", {{"UserName", user}, {"Password", "staff123"}});
    // The id is the text before the first '%': a body of "17%..." gives 17. When no number stands
    // in front, as with no answer at all, stoll() throws.
    return {b, std::stoll(login.body.substr(0, login.body.find('%')))};
}

Fields registrationFields(const std::string& user, int id) {
    return {{"Name", "Student " + user},
            {"Student_Mobile", "01012345678"},
            {"Parent_Mobile", "01087654321"},
            {"Government", "Cairo"},
            {"Home_Phone", "N/A"},
            {"School", "Nile School"},
            {"Year", "3rd Secondary"},
            {"Branch", "Scientific Sciences"},
            {"Location", "Nasr City"},
            {"Other_Location", ""},
            {"User_Name", user},
            {"Password", "secret123"},
            {"Security_Question", "First school?"},
            {"Security_Question_Answer", "Nile"},
            {"ID", std::to_string(id)}};
}

std::pair<Browser, std::int64_t> TestServer::student(const std::string& user, int wantedId) {
    Browser b = browser();
    const Reply reg = b.post("/registration.php", registrationFields(user, wantedId));
    // Success is status 200 with an empty body; any text is treated as a refusal and goes into the
    // exception.
    if (reg.status != 200 || !reg.body.empty())
        throw std::runtime_error("registration failed: " + reg.body);
    const Reply login =
        b.post("/Verify_Credentials.php", {{"UserName", user}, {"Password", "secret123"}});
    return {b, std::stoll(login.body.substr(0, login.body.find('%')))};
}

std::vector<std::string> TestServer::issueCodes(const std::string& teacher, int count) {
    const auto r = admin({"issue-codes", "--teacher", teacher, "--count", std::to_string(count)});
    if (r.status != 0)
        throw std::runtime_error("issue-codes failed: " + r.err);
    std::vector<std::string> codes;
    // The command prints one code a line.
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
        codes.push_back(line);
    return codes;
}

void TestServer::link(Browser& student, std::int64_t id, const std::string& teacher) {
    const Reply r = student.post(
        "/Check_Code.php",
        {{"Code", issueCodes(teacher, 1).at(0)}, {"Teacher", teacher}, {"ID", std::to_string(id)}});
    // Status 200 alone does not prove the link, so the two refusal texts are looked for as well.
    // The code was issued for this call, so neither is expected.
    if (r.status != 200 || r.body == "Not Found" || r.body == "Already Used")
        throw std::runtime_error("linking failed: " + r.body);
}

std::string TestServer::snapshot() {
    return m_db->read([](server::Connection& c) { return snapshot(c); });
}

std::string TestServer::snapshot(server::Connection& c) {
    std::string out;
    for (std::string_view table : kTables) {
        out += std::string(table) + ":\n";
        // Ordering by two columns means that each table listed needs at least two.
        const server::Rows r = c.exec("SELECT * FROM " + std::string(table) + " ORDER BY 1, 2");
        std::vector<std::string> lines;
        for (const auto& row : r.rows) {
            std::string line;
            for (const auto& cell : row)
                line += (cell ? *cell : std::string("NULL")) + "|";
            // Every cell is closed by a bar and a null is spelled out: 1, null and x give
            // "1|NULL|x|".
            lines.push_back(line);
        }
        // Rows alike in their first two columns may come in any order, and databases may collate
        // text differently; sorting the finished lines by their bytes settles both.
        std::sort(lines.begin(), lines.end());
        for (const auto& l : lines)
            out += l + "\n";
    }
    return out;
}

} // namespace sabora::test
