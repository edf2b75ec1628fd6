#pragma once
// Counters, gauges and histograms, and their text exposition for a Prometheus scrape (format
// 0.0.4). Families print in the order they were made, their series in label order, so two
// scrapes of the same state read alike.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace sabora::server {

// A label value as the exposition writes it between quotes: backslash, quote and newline
// escaped.
std::string escapeLabelValue(std::string_view value);
// A number as the exposition writes it: the shortest text that reads back the same, "+Inf".
std::string formatNumber(double value);

using LabelValues = std::vector<std::string>; // in the order of the family's label names

class Metrics {
public:
    class Counter {
    public:
        void add(const LabelValues& labels, double by = 1);

    private:
        friend class Metrics;
        std::mutex m_mutex;
        std::map<LabelValues, double> m_values;
    };

    class Histogram {
    public:
        void observe(const LabelValues& labels, double value);

    private:
        friend class Metrics;
        struct Series {
            std::vector<std::uint64_t> counts; // per bucket, not cumulative; the last is +Inf
            double sum = 0;
            std::uint64_t count = 0;
        };
        std::vector<double> m_bounds;
        std::mutex m_mutex;
        std::map<LabelValues, Series> m_series;
    };

    // name without "_total": the exposition adds it.
    Counter& counter(std::string name, std::string help, std::vector<std::string> labelNames);
    // bounds: the buckets' upper bounds, ascending; +Inf is added.
    Histogram& histogram(std::string name, std::string help, std::vector<std::string> labelNames,
                         std::vector<double> bounds);
    // A value read at each scrape (a gauge, or a counter kept elsewhere: then name without
    // "_total").
    enum class Kind { Gauge, Counter };
    void sampled(std::string name, std::string help, Kind kind, std::function<double()> read);

    std::string render() const;

private:
    struct Family {
        std::string name;
        std::string help;
        std::vector<std::string> labelNames;
        std::unique_ptr<Counter> counter;
        std::unique_ptr<Histogram> histogram;
        Kind kind = Kind::Gauge;
        std::function<double()> read;
    };
    void renderFamily(const Family& f, std::string& out) const;
    std::vector<std::unique_ptr<Family>> m_families;
};

} // namespace sabora::server
