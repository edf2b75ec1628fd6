#pragma once
// Who has a SQLite store open. Every process that serves or changes the store holds a shared
// lock on the file PATH-lock beside it for as long as it has the store open, and a restore
// takes that lock alone, so neither starts while the other runs. The lock (flock) belongs to
// an open file, not to a process, so two users in one process tell each other apart too, and
// it never touches SQLite's own locks, which are on the store's files.
#include <stdexcept>
#include <string>

namespace sabora::server {

// The lock is held elsewhere; the text is one line for the operator.
struct StoreInUse : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class StoreLock {
public:
    enum class Mode { Shared, Exclusive };
    // Takes the lock at once or throws StoreInUse. A shared lock whose file cannot be made (a
    // folder this process may only read) is not held, and the store is opened without it.
    StoreLock(const std::string& store, Mode mode);
    ~StoreLock();
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

    static std::string lockFile(const std::string& store) { return store + "-lock"; }

private:
    int m_fd = -1;
};

} // namespace sabora::server
