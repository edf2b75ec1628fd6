/*
 * Turns CSV text into records and fields back into CSV text. One reader walks the text with a
 * shared position and line number, both of which must move past every line break, quoted ones
 * included. A malformed record is returned with its problem set instead of thrown, and reading
 * goes on with the next line, so one pass can report several faults.
 */
#include "server/marks/Csv.h"

namespace sabora::server {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Reads records one at a time, counting physical lines as it goes.
class CsvReader {
public:
    explicit CsvReader(std::string_view text) : m_text(text) {}

    bool atEnd() const { return m_at >= m_text.size(); }

    // Call only while atEnd() is false. "a," gives two fields, the second empty, and a blank line
    // gives one empty field. A malformed record keeps the fields read before the fault.
    CsvRecord next() {
        CsvRecord record;
        record.line = m_line;
        for (;;) {
            std::string field;
            const bool read = peek() == '"' ? quoted(field, record) : unquoted(field, record);
            if (!read)
                return record;
            record.fields.push_back(std::move(field));
            if (peek() != ',') {
                endLine();
                return record;
            }
            ++m_at;
        }
    }

private:
    char peek() const { return atEnd() ? '\0' : m_text[m_at]; }
    // A lone carriage return does not end a line, so unquoted() can refuse it.
    bool atLineEnd() const {
        return atEnd() || peek() == '\n' ||
               (peek() == '\r' && m_at + 1 < m_text.size() && m_text[m_at + 1] == '\n');
    }

    // Past the line break that ends the record (none at the text's end).
    void endLine() {
        if (peek() == '\r')
            ++m_at;
        if (peek() == '\n') {
            ++m_at;
            ++m_line;
        }
    }

    // A malformed record: the rest of its line is dropped, and reading goes on after it.
    bool fail(CsvRecord& record, std::string problem) {
        record.problem = std::move(problem);
        while (!atEnd() && peek() != '\n')
            ++m_at;
        endLine();
        return false;
    }

    bool quoted(std::string& field, CsvRecord& record) {
        ++m_at;
        for (;;) {
            if (atEnd()) {
                // Nothing is left to skip, so fail() is not needed.
                record.problem = "a quoted field is not closed";
                return false;
            }
            const char c = m_text[m_at++];
            // A doubled quote stands for one: "a""b" reads as a"b. A single one closes the field.
            if (c == '"') {
                if (peek() != '"')
                    break;
                ++m_at;
            } else if (c == '\n') {
                ++m_line;
            }
            field += c;
        }
        if (peek() != ',' && !atLineEnd())
            return fail(record, "text after a closing quote");
        return true;
    }

    bool unquoted(std::string& field, CsvRecord& record) {
        while (peek() != ',' && !atLineEnd()) {
            if (peek() == '"')
                return fail(record, "a quote inside a field that does not start with one");
            if (peek() == '\r')
                return fail(record, "a carriage return outside quotes");
            field += m_text[m_at++];
        }
        return true;
    }

    std::string_view m_text;
    std::size_t m_at = 0;
    std::size_t m_line = 1;
};

} // namespace

// Callers must look at each record's problem.
std::vector<CsvRecord> readCsv(std::string_view text) {
    if (text.starts_with(kByteOrderMark))
        text.remove_prefix(kByteOrderMark.size());
    std::vector<CsvRecord> records;
    CsvReader reader(text);
    while (!reader.atEnd())
        records.push_back(reader.next());
    return records;
}

// Quotes only fields holding a comma, quote or line break, doubling inner quotes as quoted()
// expects.
std::string csvField(std::string_view field) {
    if (field.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(field);
    std::string out = "\"";
    for (const char c : field) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + '"';
}

void appendCsvRecord(std::string& out, const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += ',';
        out += csvField(fields[i]);
    }
    out += "\r\n";
}

} // namespace sabora::server
