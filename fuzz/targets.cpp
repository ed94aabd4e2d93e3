// The list of fuzz targets and the property check they share.
#include "targets.h"

#include <cstdio>
#include <cstdlib>

namespace korvane::fuzz {

void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz property broken: %s\n", what);
  std::abort();
}

std::span<const FuzzTarget> FuzzTargets() {
  static const FuzzTarget kTargets[] = {
      {"config", FuzzConfig},
      {"quote", FuzzQuote},
      {"column_writer", FuzzColumnWriter},
      {"vorgang_input", FuzzVorgangInput},
      {"web_path", FuzzWebPath},
      {"dump_reader", FuzzDumpReader},
      {"dump_merge", FuzzDumpMerge},
      {"csv", FuzzCsv},
  };
  return kTargets;
}

}  // namespace korvane::fuzz
