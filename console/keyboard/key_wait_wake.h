// Waking the program thread's wait for a key from a signal handler: a signal that
// asks for a redraw (a resize, a continue after a stop) calls WakeKeyWait with the
// waiting key source's wake-up descriptor (TerminalKeySource::WakeDescriptor), and the
// wait returns the empty key, so the Console presents the screen anew at once. A
// signal that merely interrupts the wait does the same through EINTR; this also
// covers the signal that lands just before the wait begins.
//
// The terminal session keeps the descriptor for its handlers
// (TerminalSession::SetKeyWaitWake).
#pragma once

namespace klaviatura {

// Async-signal-safe. Does nothing for -1.
void WakeKeyWait(int eventFd) noexcept;

}  // namespace klaviatura
