// Lock annotations for clang's thread-safety analysis (-Wthread-safety):
// which type is a lock, which data a lock guards, which calls take and let
// go of one. They compile to nothing elsewhere. Shared by the library and
// the transports.
#pragma once

#if defined(__clang__)
#define ZELMIC_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define ZELMIC_THREAD_ANNOTATION(x)
#endif

#define ZELMIC_CAPABILITY(kind) ZELMIC_THREAD_ANNOTATION(capability(kind))
#define ZELMIC_SCOPED_CAPABILITY ZELMIC_THREAD_ANNOTATION(scoped_lockable)
#define ZELMIC_GUARDED_BY(lock) ZELMIC_THREAD_ANNOTATION(guarded_by(lock))
#define ZELMIC_ACQUIRE(...) ZELMIC_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define ZELMIC_RELEASE(...) ZELMIC_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define ZELMIC_REQUIRES(...) ZELMIC_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define ZELMIC_EXCLUDES(...) ZELMIC_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
// A lock's own implementation, and code that runs before any other thread
// can: the analysis can't follow them.
#define ZELMIC_NO_THREAD_SAFETY_ANALYSIS ZELMIC_THREAD_ANNOTATION(no_thread_safety_analysis)
