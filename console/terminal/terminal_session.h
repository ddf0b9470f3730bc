// TerminalSession: the program's hold on its terminal, from raw mode to the restore.
//
// The screen goes to the controlling terminal: standard output when it is a terminal,
// else /dev/tty, else nowhere (the screen model still runs, nothing is drawn). The
// session opens that terminal anew, non-blocking, so that a terminal which has stopped
// reading never blocks a write with the signals held back (see write_all.h), and no
// other program sharing the terminal sees the flag. Keys come from standard input
// (InputFd), a terminal or a redirected file or pipe; when standard input was closed
// at start they come from the controlling terminal, as if it were standard input.
//
// On a terminal it draws on, Start() asks the terminal its questions (start_replies.h)
// in one write, once raw mode is on and the restore is armed, and reads the answers
// as they come, for at most kStartAnswerWait (KLAVIATURA_ANSWER_WAIT: milliseconds;
// 0 asks nothing). Keys typed meanwhile, before, amid or after the answers, are kept
// in order (TakeEarlyInput) for the keyboard, which decodes them as any other.
// Restore() puts mode 1036 back as it was. When nothing of the first screen depends
// on the answers, the program lets Start() go on at once and reads them once that
// screen is out (TakeStartAnswers), before it reads any key: a terminal that never
// answers then delays the first key, not the first screen. The terminal answers in
// the order it was asked, so the mode's state is the one from before the session's
// own modes, which go out behind the questions.
//
// Start() installs the signal handlers, puts the terminal in raw mode (keys one at a
// time, no echo, no line editing, no signal or flow-control keys, Enter as 13;
// type-ahead kept), asks, then turns
// autowrap off, hides the cursor, turns on bracketed paste (2004) and
// metaSendsEscape (1036). Restore() puts back the
// attributes (SGR 0), the cursor (shown, at the place last given), autowrap, the modes
// and the saved termios; it is idempotent, and the destructor calls it. Every way out
// restores: the normal end and a fatal error through Restore(), SIGTERM, SIGHUP,
// SIGINT and SIGQUIT (then exit status 0), SIGTSTP (then stop; on SIGCONT raw mode
// again and a full redraw), and a crash (then the signal's default action).
//
// One session per process: signal dispositions and the terminal are process-wide.
// Start() on the main thread (the one that presents); the screen's bytes go out
// through Write(), which holds the signals back so that no restore lands inside an
// update. At the end: present the last screen, then Restore().
//
//   TerminalSession session;        session.Start();
//   TerminalDisplay display(session);
//   TerminalKeySource keys(session.InputFd());   // or RedirectedKeySource
//   Console console(display, keys, player);
//   ... console.Present(); player.StopTunes(); session.Restore();
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/core/session_bytes.h"
#include "console/core/start_replies.h"
#include "console/core/terminal_renderer.h"
#include "console/core/terminal_traits.h"
#include "console/terminal/standard_descriptors.h"

namespace klaviatura {

namespace session_detail {
struct SessionState;
}

// When Start() reads the terminal's answers: before the screen's modes go out, or
// later, once the first screen is drawn (TakeStartAnswers).
enum class StartAnswers : std::uint8_t { kAtOnce, kAfterTheFirstScreen };

struct TerminalSize {
  int rows = kScreenRows;
  int columns = kScreenColumns;
};

class TerminalSession {
 public:
  // Finds the terminal and reads its traits; changes nothing yet.
  explicit TerminalSession(ClosedStandardDescriptors closed = {});
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // A terminal to draw on was found.
  bool IsTerminal() const { return outputFd_ >= 0; }
  // Where keys come from: standard input, whether a terminal or redirected, or the
  // controlling terminal in place of a closed standard input.
  int InputFd() const { return inputFd_; }
  bool StandardInputIsTerminal() const { return standardInputIsTerminal_; }
  bool StandardOutputIsTerminal() const { return standardOutputIsTerminal_; }
  const TerminalTraits& Traits() const { return traits_; }

  // Raw mode, then the start questions (`questions` beside mode 1036), then the modes.
  // The answers are waited for before the modes go out, unless `answers` says they
  // are taken later (TakeStartAnswers), when nothing drawn before depends on them.
  void Start(StartQuestions questions = {}, StartAnswers answers = StartAnswers::kAtOnce);
  // Reads the answers still to come, within the same bound from when the questions
  // went out; at once when they are in or were not asked. The restore then puts mode
  // 1036 back as the terminal had it.
  void TakeStartAnswers();
  void Restore();

  // What the terminal answered at start (nothing when it was not asked or answered
  // nothing).
  const StartReplies& Answers() const { return replies_; }

  // Writes to the terminal (from the main thread), holding the session's signals back
  // until all is out, so that a restore never lands inside an update.
  void Write(std::string_view bytes);

  // The place for the cursor when the terminal is restored; a signal handler uses it
  // too, so it is kept ready in the restore bytes.
  void SetCursorPlace(TerminalPosition place);

  // Modes that something beside the screen sets (a keyboard protocol, a saved title):
  // `enter` goes out after the session's own at start and on every continue, `leave`
  // before its own at every end and stop. Kept ready for the signal handlers; may be
  // set before or after Start(), from the main thread.
  void SetExtraModes(std::string enter, std::string leave);

  // Keys that arrived amid the terminal's answers at start, for the keyboard, in the
  // runs they arrived in.
  std::vector<TimedBytes> TakeEarlyInput() { return std::move(earlyInput_); }

  // An async-signal-safe function that a terminating signal runs after the restore and
  // before the program ends (the session's last writes), given the signal's number; what
  // it returns is the exit status. nullptr for none (exit status 0). From the main thread.
  void SetEndSignalHook(int (*hook)(int signalNumber));

  // The descriptor whose write ends the wait for a key (TerminalKeySource::
  // WakeDescriptor), which a resize or a continue writes so that the screen is drawn
  // anew at once; -1 for none, before that descriptor is closed. From the main thread.
  void SetKeyWaitWake(int eventFd);

  // The terminal's size now; 80 x 25 when it cannot be asked.
  TerminalSize QuerySize() const;

  // True once after a resize or a continue: the screen must be drawn anew.
  bool TakeRedrawRequest();
  // Whether such a request waits, without taking it.
  bool RedrawRequested() const;

 private:
  void BuildRestoreBytes(std::optional<TerminalPosition> place);
  // Keys the terminal took before raw mode, kept first for the keyboard.
  void TakeKeysTypedBeforeRawMode();
  void AskAtStart(StartQuestions questions);
  void ReadStartAnswers();
  void BuildEnterBytes();

  int outputFd_ = -1;
  bool ownsOutputFd_ = false;
  int inputFd_ = 0;
  bool ownsInputFd_ = false;
  bool standardInputIsTerminal_ = false;
  bool standardOutputIsTerminal_ = false;
  TerminalTraits traits_;
  std::optional<TerminalPosition> cursorPlace_;  // none until the screen is drawn
  bool metaSendsEscapeWasSet_ = false;
  StartReplies replies_;
  std::optional<MonotonicTime> answerDeadline_;  // while answers may come
  std::vector<TimedBytes> earlyInput_;
  std::string extraEnter_;
  std::string extraLeave_;
  bool started_ = false;
  // What the signal handlers use and what they replaced; the handlers reach it through
  // the one global pointer in session_signals.cpp while this session lives.
  std::unique_ptr<session_detail::SessionState> signals_;
};

}  // namespace klaviatura
