/*
 * Counts events and measured values per thread and writes them as Prometheus text. counter(),
 * histogram() and sampled() each append a family to m_families; the first two return a reference
 * through which callers record. The overloads that take owned labels turn them into views and pass
 * them on to those that update the calling thread's shard under its mutex. render() walks the
 * families, and renderFamily() merges the shards through sum(). Families are appended and read
 * without a lock, so register them before render() can run on another thread.
 */
#include "server/http/Metrics.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace sabora::server {
namespace {

// Help text stands outside quotes, so unlike a label value it keeps its double quotes; a raw
// newline would end the HELP line early.
std::string escapeHelp(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

// {a="x",b="y"}, with extra (le="...") last; nothing when there are no labels.
std::string labelText(const std::vector<std::string>& names, const LabelValues& values,
                      std::string_view extraName = {}, std::string_view extraValue = {}) {
    std::string out;
    // Stops at the shorter list, so a surplus name or value is left out.
    for (std::size_t i = 0; i < names.size() && i < values.size(); ++i)
        out += (out.empty() ? "" : ",") + names[i] + "=\"" + escapeLabelValue(values[i]) + "\"";
    if (!extraName.empty())
        out += (out.empty() ? "" : ",") + std::string(extraName) + "=\"" + std::string(extraValue) +
               "\"";
    return out.empty() ? out : "{" + out + "}";
}

void header(std::string& out, const std::string& name, const std::string& help, const char* type) {
    out += "# HELP " + name + " " + escapeHelp(help) + "\n";
    out += "# TYPE " + name + " " + type + "\n";
}

} // namespace

std::string escapeLabelValue(std::string_view value) {
    std::string out;
    for (char c : value) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '"')
            out += "\\\"";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::string formatNumber(double value) {
    if (std::isinf(value))
        return value > 0 ? "+Inf" : "-Inf";
    if (std::isnan(value))
        return "NaN";
    char buffer[64];
    // Plain decimals where they stay short (bucket bounds read "0.0005", not "5e-04").
    const double size = std::fabs(value);
    // Zero is below 1e-4 and takes the general form, which prints "0". The upper limit keeps fixed
    // text within the buffer: 1e300 written out would need 301 digits, to_chars would fail and the
    // result would read "NaN".
    const auto format =
        size >= 1e-4 && size < 1e15 ? std::chars_format::fixed : std::chars_format::general;
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, format);
    return ec == std::errc() ? std::string(buffer, end) : "NaN";
}

namespace {

// The series of a thread's map, made on its first count; labels are copied only then.
template <class Map> auto& seriesIn(Map& series, LabelView labels) {
    // The caller must hold the mutex of the shard that owns this map, also while it uses the
    // returned reference. A new series starts value-initialised: 0 for a counter, empty counts for
    // a histogram.
    auto it = series.find(labels);
    if (it == series.end())
        it = series.try_emplace(LabelValues(labels.begin(), labels.end())).first;
    return it->second;
}

} // namespace

void Metrics::Counter::add(const LabelValues& labels, double by) {
    const std::vector<std::string_view> viewed(labels.begin(), labels.end());
    addLabels(viewed, by);
}

void Metrics::Counter::addLabels(LabelView labels, double by) {
    auto& shard = m_shards.mine();
    std::lock_guard lock(shard.mutex);
    seriesIn(shard.value, labels) += by;
}

Metrics::Counter::Values Metrics::Counter::sum() const {
    Values all;
    // Labels counted as 3 in one shard and 4 in another come out as a single entry of 7.
    m_shards.each([&](const Counted& mine) {
        for (const auto& [labels, value] : mine)
            all[labels] += value;
    });
    return all;
}

void Metrics::Histogram::count(Series& s, double value) const {
    // Finds the first bound not less than value, so a value equal to a bound belongs to that
    // bound's bucket, as "le" demands. With bounds 0.1, 0.5 and 1, a value of 0.5 goes to index 1,
    // and 3 goes to index 3, the +Inf slot.
    const std::size_t bucket = static_cast<std::size_t>(
        std::lower_bound(m_bounds.begin(), m_bounds.end(), value) - m_bounds.begin());
    if (s.counts.empty())
        s.counts.assign(m_bounds.size() + 1, 0);
    ++s.counts[bucket];
    s.sum += value;
    ++s.count;
}

void Metrics::Histogram::observe(const LabelValues& labels, double value) {
    const std::vector<std::string_view> viewed(labels.begin(), labels.end());
    observeLabels(viewed, value);
}

void Metrics::Histogram::observeLabels(LabelView labels, double value) {
    auto& shard = m_shards.mine();
    std::lock_guard lock(shard.mutex);
    count(seriesIn(shard.value, labels), value);
}

Metrics::Histogram::AllSeries Metrics::Histogram::sum() const {
    AllSeries all;
    m_shards.each([&](const Counted& mine) {
        for (const auto& [labels, s] : mine) {
            Series& to = all[labels];
            if (to.counts.empty())
                to.counts.assign(s.counts.size(), 0);
            for (std::size_t i = 0; i < s.counts.size(); ++i)
                to.counts[i] += s.counts[i];
            to.sum += s.sum;
            to.count += s.count;
        }
    });
    return all;
}

Metrics::Counter& Metrics::counter(std::string name, std::string help,
                                   std::vector<std::string> labelNames) {
    // The unique_ptrs keep the returned Counter at one address while m_families grows.
    auto& f = *m_families.emplace_back(std::make_unique<Family>(
        Family{std::move(name), std::move(help), std::move(labelNames), {}, {}, {}, {}}));
    f.counter = std::make_unique<Counter>();
    return *f.counter;
}

Metrics::Histogram& Metrics::histogram(std::string name, std::string help,
                                       std::vector<std::string> labelNames,
                                       std::vector<double> bounds) {
    // The binary search in count() relies on this order. A throw here leaves m_families as it was.
    // Equal neighbours pass, and so does an empty list, which gives the +Inf bucket alone.
    if (!std::is_sorted(bounds.begin(), bounds.end()))
        throw std::invalid_argument("histogram bounds must ascend");
    auto& f = *m_families.emplace_back(std::make_unique<Family>(
        Family{std::move(name), std::move(help), std::move(labelNames), {}, {}, {}, {}}));
    f.histogram = std::make_unique<Histogram>();
    // Must be in place before the reference is handed out: threads share m_bounds, and a shard's
    // mutex does not guard it.
    f.histogram->m_bounds = std::move(bounds);
    return *f.histogram;
}

void Metrics::sampled(std::string name, std::string help, Kind kind, std::function<double()> read) {
    // With neither counter nor histogram set, renderFamily() reaches its last branch and calls
    // read, so whatever read captures must still be alive at each scrape.
    m_families.emplace_back(std::make_unique<Family>(
        Family{std::move(name), std::move(help), {}, {}, {}, kind, std::move(read)}));
}

void Metrics::renderFamily(const Family& f, std::string& out) const {
    if (f.counter) {
        header(out, f.name + "_total", f.help, "counter");
        for (const auto& [labels, value] : f.counter->sum())
            out += f.name + "_total" + labelText(f.labelNames, labels) + " " + formatNumber(value) +
                   "\n";
    } else if (f.histogram) {
        header(out, f.name, f.help, "histogram");
        const Histogram& h = *f.histogram;
        for (const auto& [labels, s] : h.sum()) {
            // The slots hold separate counts but the output needs running totals: 2, 3 and 1 print
            // as 2, 5 and 6, and the last equals _count.
            std::uint64_t below = 0;
            for (std::size_t i = 0; i < s.counts.size(); ++i) {
                below += s.counts[i];
                const double bound =
                    i < h.m_bounds.size() ? h.m_bounds[i] : std::numeric_limits<double>::infinity();
                out += f.name + "_bucket" +
                       labelText(f.labelNames, labels, "le", formatNumber(bound)) + " " +
                       std::to_string(below) + "\n";
            }
            out += f.name + "_sum" + labelText(f.labelNames, labels) + " " + formatNumber(s.sum) +
                   "\n";
            out += f.name + "_count" + labelText(f.labelNames, labels) + " " +
                   std::to_string(s.count) + "\n";
        }
    } else {
        const bool counter = f.kind == Kind::Counter;
        const std::string name = counter ? f.name + "_total" : f.name;
        header(out, name, f.help, counter ? "counter" : "gauge");
        out += name + " " + formatNumber(f.read()) + "\n";
    }
}

std::string Metrics::render() const {
    std::string out;
    for (const auto& f : m_families)
        renderFamily(*f, out);
    return out;
}

} // namespace sabora::server
