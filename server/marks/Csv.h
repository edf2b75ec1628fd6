#pragma once
// Comma-separated values as spreadsheets write them (RFC 4180): a field holding a comma, a
// quote, CR or LF is quoted, a quote inside it doubled, and records end with CRLF. Bytes pass
// through unchanged, so UTF-8 texts stay whole. No store, no files: texts in, texts out.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sabora::server {

struct CsvRecord {
    std::size_t line = 0; // the physical line the record starts on, counted from 1
    std::vector<std::string> fields;
    std::string problem; // why the record is malformed; empty when it is well formed

    // An empty line: one empty field. Spreadsheets leave them at a file's end.
    bool blank() const { return problem.empty() && fields.size() == 1 && fields[0].empty(); }
};

// Every record of the text. A record ends at LF or CRLF outside quotes; a line break at the
// text's end starts no record; a UTF-8 byte-order mark at its start is dropped. A malformed
// record (a quote inside an unquoted field, text after a closing quote, a CR outside quotes)
// carries its problem and reading goes on at the next line; a quoted field that is never
// closed ends the text.
std::vector<CsvRecord> readCsv(std::string_view text);

// The field as it is written: quoted only when it must be.
std::string csvField(std::string_view field);

// Appends the fields as one record, ended by CRLF.
void appendCsvRecord(std::string& out, const std::vector<std::string>& fields);

} // namespace sabora::server
