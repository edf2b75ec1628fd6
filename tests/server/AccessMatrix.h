#pragma once
// The access matrix's rows. AccessTest calls every endpoint that needs a session as each caller
// who may not; the rows of an endpoint may sit in its own test file, beside the tests of what it
// does (SABORA_ACCESS_ROWS), and AccessTest takes them in with its own.
#include "TestServer.h"

#include <string>
#include <vector>

namespace sabora::test {

struct AccessRequest {
    std::string path;
    Fields fields;
    bool get = false;
};

// What a row may name, as AccessTest sets up Teacher_Alpha's class.
struct AccessIds {
    std::string student; // the student's id
    std::string staff;   // the staff member's id
    std::string code;    // an unused code of Teacher_Alpha
    std::string browserKey;
    std::string pushEndpoint;
};

// Whose request a row is: the student's own, the staff member's about that student, or a read
// of Teacher_Alpha's content that both may send.
enum class Rightful { Student, Staff, Content };

struct AccessRows {
    Rightful who;
    std::vector<AccessRequest> (*rows)(const AccessIds&);
};

// The rows registered so far.
std::vector<AccessRows>& accessRows();
bool addAccessRows(AccessRows rows);

#define SABORA_ACCESS_ROWS_JOIN(a, b) a##b
#define SABORA_ACCESS_ROWS_NAME(line) SABORA_ACCESS_ROWS_JOIN(accessRowsAt, line)
// SABORA_ACCESS_ROWS(Rightful::Staff, rowsFunction) at namespace scope in a test file.
#define SABORA_ACCESS_ROWS(who, fn)                                                                \
    [[maybe_unused]] static const bool SABORA_ACCESS_ROWS_NAME(__LINE__) =                         \
        ::sabora::test::addAccessRows({who, fn})

} // namespace sabora::test
