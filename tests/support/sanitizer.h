// Whether the test program runs under AddressSanitizer: GCC says so with a
// macro, clang through __has_feature. TNV_TEST_ASAN is 1 there.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define TNV_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TNV_TEST_ASAN 1
#endif
#endif
