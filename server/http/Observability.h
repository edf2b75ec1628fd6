#pragma once
// What a school's monitoring sees of the server: request counts and latencies by endpoint, the
// transport's refusals by reason, and the request log. The transport tells each request
// (observer()); the server adds its own values (metrics().sampled) and serves the scrape.
#include "server/http/AddressAllow.h"
#include "server/http/Http.h"
#include "server/http/Metrics.h"
#include "server/http/Observed.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace sabora::server {

class RequestLog;
class RotatingFile;

struct ObservabilitySettings {
    // Who may read /metrics; anyone else is told it does not exist.
    std::string metricsAllow = "127.0.0.0/8,::1";
    std::string requestLog = "-"; // "-": standard output; "off": none; else a file
    std::size_t requestLogMaxBytes = 10 * 1024 * 1024;
    int requestLogKeep = 5;
};

class Observability {
public:
    // Throws std::invalid_argument for a bad allow-list, std::runtime_error for a log file
    // that cannot be opened.
    explicit Observability(const ObservabilitySettings& settings);
    ~Observability();
    Observability(const Observability&) = delete;
    Observability& operator=(const Observability&) = delete;

    // For HttpSettings::observe; this object must outlive the transport.
    HttpObserver observer();

    // The endpoint labels: these paths, and these prefixes (a path under one is labelled with
    // the prefix); every other path is "other", so no client can make new series. Before
    // serving.
    void knowPath(std::string path);
    void knowPrefix(std::string prefix);
    std::string endpointOf(std::string_view path) const;

    Metrics& metrics() { return m_metrics; }
    // The scrape for an allowed client; a 404 as for any unknown path for the others.
    HttpReply metricsReply(const HttpRequest& request) const;
    // Returns once every request told so far is in the log.
    void drainLog();

private:
    void record(const Observed& o);
    // The label itself, held here: a request's path is labelled without a copy.
    std::string_view labelOf(std::string_view path) const;

    AddressAllow m_allow;
    Metrics m_metrics;
    Metrics::Counter& m_requests;
    Metrics::Histogram& m_latency;
    Metrics::Counter& m_refusals;
    // Found by a request's path without copying it.
    struct PathHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view path) const {
            return std::hash<std::string_view>{}(path);
        }
    };
    std::unordered_set<std::string, PathHash, std::equal_to<>> m_paths;
    std::vector<std::string> m_prefixes;
    std::unique_ptr<RotatingFile> m_file;
    std::unique_ptr<RequestLog> m_log;
};

} // namespace sabora::server
