/*
 * Takes a flock on the store's lock file in the constructor and gives it up in the destructor by
 * closing the descriptor. The attempt does not wait: a lock held elsewhere becomes StoreInUse, and
 * other failures become a runtime_error. m_fd stays -1 when a shared lock goes without its file.
 */
#include "server/store/StoreLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace sabora::server {

StoreLock::StoreLock(const std::string& store, Mode mode) {
    const std::string file = lockFile(store);
    m_fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (m_fd < 0) // another user's lock file: a shared or exclusive flock needs no write right
        m_fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) {
        if (mode == Mode::Shared)
            return;
        throw std::runtime_error("cannot open the lock file " + file + ": " + std::strerror(errno));
    }
    const int how = (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    int rc;
    do
        rc = ::flock(m_fd, how);
    while (rc != 0 && errno == EINTR);
    if (rc == 0)
        return;
    // Kept before close(), which may overwrite errno; the destructor does not run for a
    // constructor that throws, so the descriptor is closed here.
    const int error = errno;
    ::close(m_fd);
    m_fd = -1;
    if (error != EWOULDBLOCK)
        throw std::runtime_error("cannot lock " + file + ": " + std::strerror(error));
    throw StoreInUse(mode == Mode::Shared
                         ? "the store " + store +
                               " is being restored by another process: start again once it is done"
                         : "a sabora-server or admin command has the store " + store +
                               " open: stop it first");
}

StoreLock::~StoreLock() {
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace sabora::server
