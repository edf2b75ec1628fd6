#pragma once
// Counters, gauges and histograms, and their text exposition for a Prometheus scrape (format
// 0.0.4). Families print in the order they were made, their series in label order, so two
// scrapes of the same state read alike.
#include "server/http/ThreadShards.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sabora::server {

// A label value as the exposition writes it between quotes: backslash, quote and newline
// escaped.
std::string escapeLabelValue(std::string_view value);
// A number as the exposition writes it: the shortest text that reads back the same, "+Inf".
std::string formatNumber(double value);

using LabelValues = std::vector<std::string>; // in the order of the family's label names
// Label values as a request counts them, without copying any: looked up as they are.
using LabelView = std::span<const std::string_view>;

// Orders label values whether held or only viewed, so a series is found without a copy.
struct LabelLess {
    using is_transparent = void;
    template <class A, class B> bool operator()(const A& a, const B& b) const {
        return std::lexicographical_compare(
            a.begin(), a.end(), b.begin(), b.end(),
            [](std::string_view x, std::string_view y) { return x < y; });
    }
};

// Label values hashed and compared whether held or only viewed: each thread's series are
// found by hash (every request counts twice); only the scrape orders them.
struct LabelHash {
    using is_transparent = void;
    template <class Labels> std::size_t operator()(const Labels& labels) const {
        std::size_t h = labels.size();
        for (std::string_view v : labels)
            h = h * 1'000'003 ^ std::hash<std::string_view>{}(v);
        return h;
    }
};
struct LabelEqual {
    using is_transparent = void;
    template <class A, class B> bool operator()(const A& a, const B& b) const {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](std::string_view x, std::string_view y) { return x == y; });
    }
};

// Each series of a counter or histogram is counted per thread (the loops count each request
// without sharing a lock) and summed when the scrape reads it.

class Metrics {
public:
    class Counter {
    public:
        void add(const LabelValues& labels, double by = 1);
        void addLabels(LabelView labels, double by = 1); // the same, without a copy

    private:
        friend class Metrics;
        using Values = std::map<LabelValues, double, LabelLess>;
        using Counted = std::unordered_map<LabelValues, double, LabelHash, LabelEqual>;
        Values sum() const;
        mutable ThreadShards<Counted> m_shards;
    };

    class Histogram {
    public:
        void observe(const LabelValues& labels, double value);
        void observeLabels(LabelView labels, double value); // the same, without a copy

    private:
        friend class Metrics;
        struct Series {
            std::vector<std::uint64_t> counts; // per bucket, not cumulative; the last is +Inf
            double sum = 0;
            std::uint64_t count = 0;
        };
        using AllSeries = std::map<LabelValues, Series, LabelLess>;
        using Counted = std::unordered_map<LabelValues, Series, LabelHash, LabelEqual>;
        void count(Series& s, double value) const;
        AllSeries sum() const;
        std::vector<double> m_bounds;
        mutable ThreadShards<Counted> m_shards;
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
