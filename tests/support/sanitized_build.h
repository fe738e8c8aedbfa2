#pragma once

// Whether this build runs under a sanitizer, whose code runs several times slower: tests that
// run a fax line faster than real time (its far end's T.30 timers shrunk with it) slow the line
// there, so that the sender's work between frames keeps inside those timers on a loaded machine.
namespace testing_support {

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZQV_SANITIZED_BUILD 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZQV_SANITIZED_BUILD 1
#endif

#ifdef ZQV_SANITIZED_BUILD
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif

}  // namespace testing_support
