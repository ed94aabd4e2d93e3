// The dump as the import holds it: for each catalogue table its rows as
// compact cells (replication/dump_rows.h), read from a stream without a DOM. Memory that runs out
// while reading is reported as an error, never ends the process. One
// thread at a time.
#pragma once
#include <array>
#include <cstdint>
#include <optional>

#include "base/io.h"
#include "base/status.h"
#include "replication/catalogue.h"
#include "replication/dump_rows.h"

namespace korvane::replication {

// The decoded dump; tables numbered as TableAt numbers them. A table that
// the dump lacks or gives as null has no rows; `named` tells which tables
// the dump gives as a list (an empty one too).
struct Dump {
  std::optional<int64_t> version;
  std::array<DumpRows, kDumpTableCount> tables;
  std::array<bool, kDumpTableCount> named = {};
};

// Reads the first JSON value of in and nothing after it: it returns as soon
// as the value is complete. Syntax faults, read faults and values of the
// wrong kind give "JSON ungueltig: ...", memory that runs out an error too.
Result<Dump> ReadDump(InStream& in);

}  // namespace korvane::replication
