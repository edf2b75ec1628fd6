/*
 * Turns each request the transport reports into metric counts and a log line, and serves the
 * metrics to a scrape. The constructor registers the metric families and sets up the log's sink;
 * observer() hands out a callback that leads to record(). There labelOf() reduces the path to a
 * known path, a known prefix or "other", mostly as views into m_paths and m_prefixes. Those two
 * are read without a lock, so knowPath() and knowPrefix() must be done before requests arrive.
 */
#include "server/http/Observability.h"

#include "server/http/RequestLog.h"

#include <array>
#include <charconv>
#include <cstdio>

namespace sabora::server {
namespace {

// The refusals a monitor tells apart, by status; any other status is no refusal.
constexpr std::pair<int, const char*> kRefusals[] = {
    {400, "malformed"}, {401, "not_signed_in"},     {403, "forbidden"}, {413, "too_large"},
    {429, "too_many"},  {431, "headers_too_large"}, {503, "busy"},
};

const char* refusalOf(int status) {
    for (const auto& [s, reason] : kRefusals)
        if (s == status)
            return reason;
    return nullptr;
}

// From a millisecond to ten seconds: a read on the loop, a write group, a password check.
const std::vector<double> kLatencyBounds = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                            0.1,    0.25,  0.5,    1,     2.5,  5,     10};

} // namespace

Observability::Observability(const ObservabilitySettings& s)
    : m_allow(AddressAllow::parse(s.metricsAllow)),
      m_requests(m_metrics.counter("sabora_http_requests",
                                   "Requests answered or refused, by endpoint and status.",
                                   {"endpoint", "status"})),
      m_latency(
          m_metrics.histogram("sabora_http_request_duration_seconds",
                              "From a request's first byte to its reply written, by endpoint.",
                              {"endpoint"}, kLatencyBounds)),
      m_refusals(m_metrics.counter("sabora_http_refusals",
                                   "Requests refused, by reason (malformed, too_large, "
                                   "headers_too_large, busy, forbidden, ...).",
                                   {"reason"})) {
    // m_log then stays null, which record() and drainLog() check for, and the dropped-lines
    // counter is not registered.
    if (s.requestLog == "off")
        return;
    RequestLog::Sink write;
    std::function<void()> flush;
    if (s.requestLog == "-") {
        write = [](std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); };
        flush = [] { std::fflush(stdout); };
    } else {
        m_file =
            std::make_unique<RotatingFile>(s.requestLog, s.requestLogMaxBytes, s.requestLogKeep);
        // The sinks hold a bare pointer, so m_file must outlive m_log, whose thread calls them.
        write = [file = m_file.get()](std::string_view text) { file->write(text); };
        flush = [file = m_file.get()] { file->flush(); };
    }
    m_log = std::make_unique<RequestLog>(std::move(write), std::move(flush));
    m_metrics.sampled("sabora_request_log_dropped",
                      "Request log lines dropped because the log's buffer was full.",
                      Metrics::Kind::Counter,
                      [log = m_log.get()] { return static_cast<double>(log->dropped()); });
}

// The log's thread writes what waits before the file goes.
Observability::~Observability() {
    // Resetting joins the writer thread, which returns only after a pass that found no waiting
    // lines.
    m_log.reset();
}

HttpObserver Observability::observer() {
    return [this](const Observed& o) { record(o); };
}

void Observability::knowPath(std::string path) {
    m_paths.insert(std::move(path));
}

void Observability::knowPrefix(std::string prefix) {
    m_prefixes.push_back(std::move(prefix));
}

std::string Observability::endpointOf(std::string_view path) const {
    return std::string(labelOf(path));
}

std::string_view Observability::labelOf(std::string_view path) const {
    // An exact path wins over any prefix, and among prefixes the first registered wins. With "/a/"
    // registered before "/a/b/", the path "/a/b/c" is labelled "/a/".
    if (auto it = m_paths.find(path); it != m_paths.end())
        return *it;
    for (const std::string& prefix : m_prefixes)
        if (path.starts_with(prefix))
            return prefix;
    return "other";
}

// On every request of every loop: no lock another loop holds, no allocation once a series is
// counted.
void Observability::record(const Observed& o) {
    const std::string_view endpoint = labelOf(o.path);
    char status[16];
    // An int needs at most 11 characters, so the conversion fits. The labels may view this local
    // buffer because the counter copies them when it makes a new series.
    const auto end = std::to_chars(status, status + sizeof status, o.status).ptr;
    const std::array<std::string_view, 2> requestLabels{
        endpoint, std::string_view(status, static_cast<std::size_t>(end - status))};
    m_requests.addLabels(LabelView(requestLabels));
    // In seconds, the unit of kLatencyBounds: 12 ms becomes 0.012 and lands in the 0.025 bucket.
    m_latency.observeLabels(LabelView(&endpoint, 1), std::chrono::duration<double>(o.took).count());
    // /healthz's 503 is its answer (the store is down), not a refusal.
    if (const char* reason = refusalOf(o.status); reason && endpoint != "/healthz") {
        const std::string_view why = reason;
        m_refusals.addLabels(LabelView(&why, 1));
    }
    if (m_log)
        m_log->add(o, std::chrono::system_clock::now());
}

HttpReply Observability::metricsReply(const HttpRequest& request) const {
    HttpReply reply;
    // Checked before render(), so a refused client costs no merging of shards.
    if (!m_allow.allows(request.clientAddress)) {
        reply.status = 404;
        reply.body = "No such endpoint.";
        return reply;
    }
    reply.body = m_metrics.render();
    reply.contentType = "text/plain; version=0.0.4; charset=utf-8";
    return reply;
}

void Observability::drainLog() {
    // Waits for the lines added before the call; lines that other threads add meanwhile may still
    // be waiting when it returns.
    if (m_log)
        m_log->drain();
}

} // namespace sabora::server
