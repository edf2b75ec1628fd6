// CSV as spreadsheets write it: fields quoted where they must be, records and the lines they
// start on, and the malformed records named with their problem.
#include "server/marks/Csv.h"

#include <gtest/gtest.h>

namespace sabora::server {
namespace {

using Fields = std::vector<std::string>;

// Covers the writer alone: single fields first, then whole records appended to one string.
TEST(CsvTest, FieldsAreQuotedOnlyWhereTheyMustBe) {
    struct Case {
        const char* field;
        const char* written;
    };
    // A comma, a quote, a carriage return or a line feed forces quotes; spaces at the ends, Arabic
    // letters and an empty field do not. Quotes inside are doubled, so a field that is one quote
    // is written as four.
    const Case cases[] = {
        {"Mona", "Mona"},
        {"", ""},
        {"منى أحمد", "منى أحمد"},
        {" padded ", " padded "},
        {"Ali, Omar", "\"Ali, Omar\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"line\nfeed", "\"line\nfeed\""},
        {"carriage\rreturn", "\"carriage\rreturn\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(csvField(c.field), c.written) << c.field;
    std::string record;
    // An empty last field leaves only its comma before the line end. The next call adds to the
    // same string, so the records follow one another.
    appendCsvRecord(record, {"1001", "Ali, Omar", ""});
    appendCsvRecord(record, {"x"});
    EXPECT_EQ(record, "1001,\"Ali, Omar\",\r\nx\r\n");
}

TEST(CsvTest, RecordsReadWithTheLineTheyStartOn) {
    struct Expected {
        // The line the record starts on, counted from 1; it runs ahead of the record's index once
        // a quoted field holds line breaks.
        std::size_t line;
        Fields fields;
        // Empty for a well-formed record. When it is set, the loop below does not compare the
        // fields.
        std::string problem;
    };
    struct Case {
        const char* name;
        std::string text;
        std::vector<Expected> records;
    };
    const Case cases[] = {
        {"empty", "", {}},
        {"CRLF ends", "a,b\r\nc,d\r\n", {{1, {"a", "b"}, ""}, {2, {"c", "d"}, ""}}},
        {"LF ends, none at the end", "a,b\nc,d", {{1, {"a", "b"}, ""}, {2, {"c", "d"}, ""}}},
        {"empty fields", ",a,\r\n", {{1, {"", "a", ""}, ""}}},
        {"blank line", "a\r\n\r\nb\r\n", {{1, {"a"}, ""}, {2, {""}, ""}, {3, {"b"}, ""}}},
        {"byte-order mark", "\xEF\xBB\xBFid,name\r\n", {{1, {"id", "name"}, ""}}},
        {"Arabic", "1,منى\r\n", {{1, {"1", "منى"}, ""}}},
        {"quoted comma and quote",
         "\"a,b\",\"say \"\"hi\"\"\",\"\"\r\n",
         {{1, {"a,b", "say \"hi\"", ""}, ""}}},
        {"line breaks inside quotes count as lines",
         "\"one\r\ntwo\",x\r\n\"three\nfour\nfive\"\r\nlast\r\n",
         {{1, {"one\r\ntwo", "x"}, ""}, {3, {"three\nfour\nfive"}, ""}, {6, {"last"}, ""}}},
        {"quote not closed",
         "a\r\n\"open,b\r\nc\r\n",
         {{1, {"a"}, ""}, {2, {}, "a quoted field is not closed"}}},
        {"text after a closing quote",
         "\"a\"b,c\r\nd\r\n",
         {{1, {}, "text after a closing quote"}, {2, {"d"}, ""}}},
        {"quote inside an unquoted field",
         "ab\"c,d\r\ne\r\n",
         {{1, {}, "a quote inside a field that does not start with one"}, {2, {"e"}, ""}}},
        {"lone carriage return",
         "a\rb\r\nc\r\n",
         {{1, {}, "a carriage return outside quotes"}, {2, {"c"}, ""}}},
    };
    for (const Case& c : cases) {
        const std::vector<CsvRecord> read = readCsv(c.text);
        // Has to stop the test on a mismatch, because the loop uses the same index for both lists.
        ASSERT_EQ(read.size(), c.records.size()) << c.name;
        for (std::size_t i = 0; i < read.size(); ++i) {
            EXPECT_EQ(read[i].line, c.records[i].line) << c.name << ", record " << i;
            EXPECT_EQ(read[i].problem, c.records[i].problem) << c.name << ", record " << i;
            if (c.records[i].problem.empty()) {
                EXPECT_EQ(read[i].fields, c.records[i].fields) << c.name << ", record " << i;
            }
        }
    }
}

TEST(CsvTest, WhatIsWrittenReadsBackTheSame) {
    // Mixes what is hardest to carry through: quotes next to a comma, all three kinds of line
    // break in one field, and a record of empty fields, written as two commas.
    const std::vector<Fields> records = {
        {"id", "name", "Quiz1_1"},
        {"1", "Ali, \"Junior\"", "9.5"},
        {"2", "two\r\nlines\nand\rmore", ""},
        {"3", "منى أحمد", "10"},
        {"", "", ""},
    };
    std::string text;
    for (const Fields& r : records)
        appendCsvRecord(text, r);
    const std::vector<CsvRecord> read = readCsv(text);
    ASSERT_EQ(read.size(), records.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_TRUE(read[i].problem.empty()) << read[i].problem;
        EXPECT_EQ(read[i].fields, records[i]);
    }
    EXPECT_EQ(read[3].line, 6u); // the record before spans three lines
}

} // namespace
} // namespace sabora::server
