// What a terminating signal runs after the terminal session has restored the terminal
// and before the program ends (the session's last writes): an object the session's
// signal state points to, so the hook reaches its own state without a global.
#pragma once

namespace klaviatura {

class EndSignalHook {
 public:
  // Async-signal-safe, on whichever thread the signal came to, given the signal's
  // number; what it returns is the exit status.
  virtual int FinishFromSignal(int signalNumber) = 0;

 protected:
  ~EndSignalHook() = default;
};

}  // namespace klaviatura
