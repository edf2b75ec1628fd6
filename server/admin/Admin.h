#pragma once
// `sabora-server admin --db DB COMMAND [--option VALUE]...`: the school's own set-up commands.
// Secrets and long texts come on standard input, never on the command line.
#include "server/accounts/Passwords.h"
#include "server/common/Clock.h"
#include "server/store/Db.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace sabora::server {

struct AdminIo {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
};

// The demo accounts' passwords: settings (environment SABORA_DEMO_STUDENT_PASSWORD and
// SABORA_DEMO_STAFF_PASSWORD) whose defaults the README gives.
struct DemoPasswords {
    std::string student;
    std::string staff;
    static DemoPasswords fromEnvironment();
};

// Runs one command (args[0]) with its options; returns the process exit status.
int runAdmin(Db& db, Passwords& passwords, const Clock& clock, const std::vector<std::string>& args,
             AdminIo io);

// Loads the demo data in one transaction; a second run finds it and changes nothing.
// Returns false when it was already there.
bool loadDemo(Db& db, Passwords& passwords, const Clock& clock, const DemoPasswords& secrets);

} // namespace sabora::server
