// Lock contracts clang can check: attributes that say which lock guards a
// member, which lock a function needs held, and which functions take or give
// back a lock. Compiled with clang and -Wthread-safety, reading a guarded
// member without its lock or calling a function without the lock it needs is
// a compile error. Other compilers see nothing: every macro is empty.
//
// Threading: compile-time only; nothing here runs.
#pragma once

#if defined(__clang__)
#define THREAD_ANNOTATION_ATTRIBUTE(x) __attribute__((x))
#else
#define THREAD_ANNOTATION_ATTRIBUTE(x)
#endif

// A class whose objects are locks.
#define CAPABILITY(x) THREAD_ANNOTATION_ATTRIBUTE(capability(x))

// A class whose objects hold a lock from construction to destruction.
#define SCOPED_CAPABILITY THREAD_ANNOTATION_ATTRIBUTE(scoped_lockable)

// A member that may only be read or written with the named lock held.
#define GUARDED_BY(x) THREAD_ANNOTATION_ATTRIBUTE(guarded_by(x))

// A function that must be called with the named locks held.
#define REQUIRES(...) THREAD_ANNOTATION_ATTRIBUTE(requires_capability(__VA_ARGS__))

// A function that takes the named locks (the object itself when none is
// named) and returns with them held.
#define ACQUIRE(...) THREAD_ANNOTATION_ATTRIBUTE(acquire_capability(__VA_ARGS__))

// A function that gives back the named locks (the object itself when none is
// named).
#define RELEASE(...) THREAD_ANNOTATION_ATTRIBUTE(release_capability(__VA_ARGS__))

// A function that takes the named locks itself, so the caller must not hold
// them (a plain lock would deadlock).
#define EXCLUDES(...) THREAD_ANNOTATION_ATTRIBUTE(locks_excluded(__VA_ARGS__))

// Turns the checks off for one function; each use says why it is safe.
#define NO_THREAD_SAFETY_ANALYSIS THREAD_ANNOTATION_ATTRIBUTE(no_thread_safety_analysis)
