// The libFuzzer entry of one target, chosen at build time by KORVANE_FUZZ_TARGET.
#include "targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return korvane::fuzz::KORVANE_FUZZ_TARGET(data, size);
}
