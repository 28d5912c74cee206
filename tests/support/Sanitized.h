// Whether the tests run under the address or thread sanitizer, and counts
// scaled down for such runs, where every thread and allocation costs many
// times more.
//
// Threading: constants only.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define UPLOADER_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define UPLOADER_TEST_SANITIZED 1
#endif
#endif

namespace testsupport {

#ifdef UPLOADER_TEST_SANITIZED
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

// A count for the plain build, and a smaller one for a sanitizer build.
inline int Scaled(int full, int sanitized) {
  return kSanitized ? sanitized : full;
}

}  // namespace testsupport
