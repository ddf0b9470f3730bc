// While one lives, standard error points at /dev/null when it was the terminal: a
// library's message (the sound library's, say) must not land on the screen. The
// destructor puts it back. A standard error that goes elsewhere (a file, a pipe) is
// left alone; nothing written there can spoil the screen.
#pragma once

namespace klaviatura {

class QuietStandardError {
 public:
  QuietStandardError();
  ~QuietStandardError();
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_ = -1;  // the original standard error, while it is away
};

}  // namespace klaviatura
