// KESTAL_SANITIZED: defined in a build under AddressSanitizer or
// ThreadSanitizer, whichever compiler (GCC says so with __SANITIZE_*__,
// clang through __has_feature), for the tests that such a build cannot run.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KESTAL_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KESTAL_SANITIZED 1
#endif
#endif
