// The process's one connection to the registry database, opened on first use. Opening checks
// the file; a damaged file is moved aside (never deleted) with a message on stderr and a new
// database is created in its place.
#pragma once

#include <sqlite3.h>

#include <mutex>
#include <string>
#include <unordered_map>

#include "win/types.h"

namespace norv::platform::registry {

struct Database {
  std::mutex lock;                 // one statement sequence at a time in this process
  sqlite3* db = nullptr;           // null when the database could not be opened
  LONG open_error = 0;             // the Win32 code every call reports when db is null
  std::unordered_map<const char*, sqlite3_stmt*> statements;  // prepared once, by SQL text
};

// The connection (opened on first call). Lives until exit: keys may be used from destructors.
// Right after it opens, the open hooks run once, on the thread that opened it, through the
// ordinary registry calls; other threads wait for them.
Database& database();

// Work for the moment the registry opens in a process (values the system keeps up to date, such
// as the shell's folders). Added from static initialisers.
void add_open_hook(void (*hook)());
struct OpenHook {
  explicit OpenHook(void (*hook)()) { add_open_hook(hook); }
};

// The Win32 code for an SQLite result code.
LONG win32_from_sqlite(int sqlite_code);

}  // namespace norv::platform::registry
