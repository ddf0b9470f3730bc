// Waking the program thread's wait for a key from a signal handler: a signal that
// asks for a redraw (a resize, a continue after a stop) calls WakeKeyWait, and the
// wait returns the empty key, so the Console presents the screen anew at once. A
// signal that merely interrupts the wait does the same through EINTR; this also
// covers the signal that lands just before the wait begins.
//
// The key source that waits registers its wake-up descriptor while it exists.
#pragma once

namespace klaviatura {

// Async-signal-safe. Does nothing while no key source is registered.
void WakeKeyWait() noexcept;

// For the key source: the eventfd that its wait watches, or -1 to unregister.
void RegisterKeyWaitWake(int eventFd) noexcept;

}  // namespace klaviatura
