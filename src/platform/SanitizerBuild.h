// Which sanitizer a build runs under, for the few places that tell the sanitizer what it can't see (a
// library's block left for the process's end, a hand-over through locks it doesn't watch). GCC tells them
// by __SANITIZE_ADDRESS__ and __SANITIZE_THREAD__, clang by __has_feature.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define BRINDLEWOOD_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRINDLEWOOD_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define BRINDLEWOOD_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define BRINDLEWOOD_THREAD_SANITIZER 1
#endif
#endif
