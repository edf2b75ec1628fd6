#pragma once
// The commands on a store as a whole: `admin backup FILE`, `admin restore FILE` and
// `admin migrate`. They run instead of opening the store for the set-up commands: a backup
// and a restore work on the store's file, and a restore needs it open nowhere, this process
// included.
#include "server/admin/Admin.h"

#include <cstdint>
#include <string>

namespace sabora::server {

// Each returns the process exit status: 0 done, 1 failed (nothing changed), 2 not possible on
// this kind of store.
int runBackup(const std::string& url, const std::string& file, AdminIo io);
int runRestore(const std::string& url, const std::string& file, AdminIo io);
// Brings the store up to this program's schema, on SQLite after a backup of it into backupDir
// (empty: beside the store file).
int runMigrate(const std::string& url, const std::string& backupDir, std::int64_t now, AdminIo io);

} // namespace sabora::server
