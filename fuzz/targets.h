// Fuzz targets: each takes arbitrary bytes, runs one piece of our input
// handling and aborts when a property that must always hold is broken.
// Shared by the libFuzzer binaries and the replay test of the ordinary suite.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace korvane::fuzz {

struct FuzzTarget {
  std::string_view name;  // also the folder name under fuzz/corpus and fuzz/regressions
  int (*run)(const uint8_t* data, size_t size);
};

std::span<const FuzzTarget> FuzzTargets();

// Stops the run with a message when a property does not hold.
void Require(bool holds, const char* what);

int FuzzConfig(const uint8_t* data, size_t size);
int FuzzQuote(const uint8_t* data, size_t size);
int FuzzColumnWriter(const uint8_t* data, size_t size);
int FuzzVorgangInput(const uint8_t* data, size_t size);
int FuzzWebPath(const uint8_t* data, size_t size);
int FuzzDumpReader(const uint8_t* data, size_t size);
int FuzzDumpMerge(const uint8_t* data, size_t size);
int FuzzCsv(const uint8_t* data, size_t size);

}  // namespace korvane::fuzz
