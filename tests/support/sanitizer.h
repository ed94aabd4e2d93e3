// Test support: whether the program runs under AddressSanitizer, as g++
// (__SANITIZE_ADDRESS__) and clang (__has_feature) each tell it, for the
// tests whose limits of memory or address space mean nothing there.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define KORVANE_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVANE_TEST_ASAN 1
#endif
#endif

namespace korvane::test {

#if defined(KORVANE_TEST_ASAN)
inline constexpr bool kUnderAddressSanitizer = true;
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif

}  // namespace korvane::test
