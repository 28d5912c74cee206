/*
 * Wraps one pthread as a movable, owned handle. Start creates the thread with attributes that are
 * destroyed on every path, and Join waits for it. Release, called from the destructor, move
 * assignment and a new Start, joins a thread owned by another. When the thread itself drops its
 * own handle, Release detaches it, since a thread cannot join itself.
 */
#include "net/TNetNativeThread.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "net/NetErrors.h"

namespace net {

namespace {

// Thread attributes, destroyed on every way out.
class ThreadAttributes {
 public:
  ThreadAttributes() { pthread_attr_init(&Attributes); }
  ~ThreadAttributes() { pthread_attr_destroy(&Attributes); }
  ThreadAttributes(const ThreadAttributes&) = delete;
  ThreadAttributes& operator=(const ThreadAttributes&) = delete;
  pthread_attr_t* Get() { return &Attributes; }

 private:
  pthread_attr_t Attributes;
};

}  // namespace

TNetNativeThread::TNetNativeThread(TNetNativeThread&& other) noexcept
    : Handle(other.Handle), Running(std::exchange(other.Running, false)) {}

TNetNativeThread& TNetNativeThread::operator=(TNetNativeThread&& other) noexcept {
  if (this != &other) {
    Release();
    Handle = other.Handle;
    Running = std::exchange(other.Running, false);
  }
  return *this;
}

TNetNativeThread::~TNetNativeThread() {
  Release();
}

void TNetNativeThread::Release() {
  if (!Running) {
    return;
  }
  if (IsCurrent()) {
    pthread_detach(Handle);
    Running = false;
  } else {
    Join();
  }
}

void TNetNativeThread::Start(Entry entry, void* argument, std::size_t stackSize) {
  Release();
  ThreadAttributes attributes;
  if (stackSize > 0) {
    // Raised to PTHREAD_STACK_MIN because pthread_attr_setstacksize rejects smaller sizes.
    pthread_attr_setstacksize(attributes.Get(),
                              std::max<std::size_t>(stackSize, PTHREAD_STACK_MIN));
  }
  int result = pthread_create(&Handle, attributes.Get(), entry, argument);
  if (result != 0) {
    // pthread_create returns its error number instead of setting errno, so the result itself goes
    // to strerror.
    throw ENetThreadError(ThreadCreationErrorText(std::strerror(result)));
  }
  // Set only after a successful create, so a failed Start leaves a handle that is not joinable.
  Running = true;
}

void TNetNativeThread::Join() {
  if (Running && !IsCurrent()) {
    pthread_join(Handle, nullptr);
    Running = false;
  }
}

bool TNetNativeThread::IsCurrent() const {
  // Running is checked first because Handle holds no thread without it.
  return Running && pthread_equal(Handle, pthread_self()) != 0;
}

}  // namespace net
