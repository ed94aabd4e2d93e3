// Test support for stores under stress: the write lock as the kernel shows
// it, integrity checks, exports and copies of a store, and bulk filling.
#pragma once
#include <sys/types.h>

#include <string>

namespace korvane::test {

// Whether pid holds SQLite's write lock of a store in write-ahead-log mode:
// the exclusive lock on byte 120 of the "-shm" file, as /proc/locks lists it.
bool HoldsStoreWriteLock(pid_t pid);

// The integrity_check result of a store ("ok" when sound).
std::string IntegrityCheck(const std::string& db_path);

// `korvane export` of the store in cwd; fails the test when it fails.
std::string ExportStore(const std::string& cwd);

// Copies a store file (no -wal beside it) to another folder as korvane.db.
void CopyStore(const std::string& from, const std::string& to_dir);

// Fills a migrated store in one transaction: hosts named host-00001...,
// operations booked on them with two line items each, secrets on every
// tenth host. Change times are fixed so dumps of equal fills are equal.
void FillStore(const std::string& db_path, int hosts, int vorgaenge, int secrets);

}  // namespace korvane::test
