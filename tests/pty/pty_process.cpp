/*
 * Runs a program on a pseudo-terminal and plays the terminal's side of it. The constructor forks a
 * session leader, which forks the program and sends two raw values through a pipe: the pid at
 * once, the wait status at the end. Output read from the master goes through Consume into a record
 * and an emulated screen, whose replies are typed back as a terminal would. Writing and waiting
 * for the end both keep reading through ReadOnce, so a program held up by a full terminal can go
 * on. An empty status_ means that no end has been reported yet.
 */
#include "tests/pty/pty_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace klaviatura {
namespace {

// Clamped at zero because poll takes a negative time-out as waiting for ever.
int MillisecondsLeft(SteadyClock::time_point deadline) {
  const auto left = std::chrono::duration_cast<Milliseconds>(deadline - SteadyClock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// Writes a whole buffer from the session leader, which has nothing else to do.
void WriteAll(int fd, const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
}

// The deadline covers the whole buffer, not each read. End of file before the last byte gives
// false.
bool ReadAll(int fd, void* data, std::size_t size, SteadyClock::time_point deadline) {
  char* bytes = static_cast<char*>(data);
  while (size > 0) {
    pollfd wait{fd, POLLIN, 0};
    if (poll(&wait, 1, MillisecondsLeft(deadline)) <= 0) return false;
    const ssize_t got = read(fd, bytes, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

// In the forked child: become a session leader on the terminal, then run the program
// in a foreground process group of its own and report its pid and wait status.
[[noreturn]] void RunSessionLeader(int slave, int master, int statusWrite,
                                   const std::vector<char*>& argv, const std::vector<char*>& envp) {
  close(master);
  // The order matters: only a session leader that has no controlling terminal yet can take one.
  setsid();
  ioctl(slave, TIOCSCTTY, 0);
  const pid_t program = fork();
  if (program == 0) {
    close(statusWrite);
    setpgid(0, 0);
    // A background group may not take the terminal unless it ignores SIGTTOU.
    signal(SIGTTOU, SIG_IGN);
    tcsetpgrp(slave, getpid());
    // An ignored signal stays ignored across execve, so the default has to be put back before the
    // program runs.
    signal(SIGTTOU, SIG_DFL);
    // The signal mask is inherited too; a signal blocked in the test process would otherwise stay
    // blocked in the program.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    // A slave numbered 0 to 2 is itself one of the standard descriptors now and must stay open.
    if (slave > 2) close(slave);
    execve(argv[0], argv.data(), envp.data());
    // Reached only if execve failed. _exit leaves alone the exit handlers and stdio buffers copied
    // from the test process.
    _exit(127);
  }
  // Done on both sides of the fork, so the group exists whichever process runs first, and before
  // the pid is reported.
  setpgid(program, program);
  WriteAll(statusWrite, &program, sizeof program);
  int status = 0;
  // Without WUNTRACED this returns for an end, not for a stop; Stopped therefore looks in /proc.
  while (waitpid(program, &status, 0) < 0 && errno == EINTR) {
  }
  WriteAll(statusWrite, &status, sizeof status);
  _exit(0);
}

}  // namespace

PtyProcess::PtyProcess(const PtyOptions& options, std::string_view typedBeforeStart)
    : answers_(options.answers), screen_(options.size) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.size.rows);
  size.ws_col = static_cast<unsigned short>(options.size.columns);
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
  }
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  // Taken before the fork, so these are the settings before the program could change them.
  tcgetattr(slave_, &initialSettings_);
  // Written before the program exists, these keys wait in the terminal's input queue for it.
  if (!typedBeforeStart.empty() &&
      write(master_, typedBeforeStart.data(), typedBeforeStart.size()) !=
          static_cast<ssize_t>(typedBeforeStart.size())) {
    throw std::runtime_error("the keys typed before the start were not taken");
  }
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");

  // No settings file of the machine's: a lab's settings would change what is tested.
  std::vector<std::string> environment = {
      "TERM=xterm-256color", "LANG=C.UTF-8", "PATH=/usr/local/bin:/usr/bin:/bin", "HOME=/tmp",
      "KLAVIATURA_SYSTEM_SETTINGS=/nonexistent/klaviatura.conf"};
  // The settings of a sanitizer the tests run under reach the program too (where its
  // reports go, for one).
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name))
      environment.push_back(std::string(name) + "=" + value);
  }
  // A variable given in the options takes the place of the clean environment's own.
  for (const std::string& entry : options.environment) {
    // The name keeps its equals sign: "TERM=dumb" gives "TERM=", which replaces the TERM entry but
    // would not match one starting "TERMINFO=".
    const std::string name = entry.substr(0, entry.find('=') + 1);
    std::erase_if(environment, [&name](const std::string& base) { return base.starts_with(name); });
    environment.push_back(entry);
  }
  // Both pointer arrays point into these strings, which must not change until the fork. They are
  // built before it because a child forked from a process with several threads should not
  // allocate.
  std::vector<std::string> arguments = options.arguments;
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  leader_ = fork();
  if (leader_ < 0) throw std::runtime_error("fork failed");
  if (leader_ == 0) {
    close(pipeEnds[0]);
    RunSessionLeader(slave_, master_, pipeEnds[1], argv, envp);
  }
  // With the parent's copy closed, the leader's death shows as end of file on the pipe instead of
  // a wait until the deadline.
  close(pipeEnds[1]);
  statusPipe_ = pipeEnds[0];
  if (!ReadAll(statusPipe_, &pid_, sizeof pid_, SteadyClock::now() + Milliseconds{5000})) {
    throw std::runtime_error("the session leader did not start the program");
  }
  // Consume relies on this: with the input queue full, its write must return at once so that it
  // can sleep and try again.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyProcess::~PtyProcess() {
  // Once the status is known the pid has been reaped and may belong to another process, so nothing
  // is sent to it. Otherwise the kill lets the leader's waitpid return, and the leader reports and
  // exits, which ends the wait for it below.
  if (!status_) {
    kill(pid_, SIGKILL);
    kill(pid_, SIGCONT);
    CollectStatus(Milliseconds{5000});
  }
  if (leader_ > 0) {
    int ignored = 0;
    waitpid(leader_, &ignored, 0);
  }
  close(statusPipe_);
  close(master_);
  close(slave_);
}

void PtyProcess::Consume(const char* bytes, std::size_t count) {
  output_.append(bytes, count);
  screen_.Feed(std::string_view(bytes, count));
  std::string replies = screen_.TakeReplies();
  // Replies are taken from the screen even when they are not wanted, then dropped.
  if (!answers_) replies.clear();
  std::size_t done = 0;
  // Replies are a few bytes; a full input queue only delays them.
  for (int attempt = 0; done < replies.size() && attempt < 1000; ++attempt) {
    // Each failed attempt sleeps a millisecond, so a queue that stays full costs about a second
    // before the rest is given up.
    const ssize_t written = write(master_, replies.data() + done, replies.size() - done);
    if (written > 0)
      done += static_cast<std::size_t>(written);
    else
      usleep(1000);
  }
}

// Zero stands for a time-out, for the program's end and for a failed read alike; callers that care
// ask Alive.
std::size_t PtyProcess::ReadOnce(Milliseconds timeout) {
  // The program's end ends the wait too: a caller waiting for output that a program
  // which has gone will never write is not held for the whole time-out.
  pollfd waits[2] = {{master_, POLLIN, 0}, {status_ ? -1 : statusPipe_, POLLIN, 0}};
  // poll skips a negative descriptor. Once the status is in, the pipe would be at end of file and
  // would cut every wait short.
  const int ready = poll(waits, 2, static_cast<int>(timeout.count()));
  // Output comes first: the status is collected here only when the terminal has nothing to read.
  if (ready <= 0 || (waits[0].revents & POLLIN) == 0) {
    if (ready > 0 && (waits[1].revents & POLLIN) != 0) CollectStatus(Milliseconds{0});
    // A hang-up with nothing to read: back off so callers do not spin.
    if (ready > 0 && !status_) usleep(1000);
    return 0;
  }
  char buffer[65536];
  const ssize_t got = read(master_, buffer, sizeof buffer);
  if (got <= 0) return 0;
  Consume(buffer, static_cast<std::size_t>(got));
  return static_cast<std::size_t>(got);
}

bool PtyProcess::Write(std::string_view bytes, Milliseconds timeout) {
  const auto deadline = SteadyClock::now() + timeout;
  while (!bytes.empty()) {
    pollfd waits[1] = {{master_, POLLIN | POLLOUT, 0}};
    if (poll(waits, 1, MillisecondsLeft(deadline)) <= 0) return false;
    // Reading between writes prevents a deadlock: a program blocked on a full output queue would
    // never get to its input.
    if (waits[0].revents & POLLIN) ReadOnce(Milliseconds{0});
    if (waits[0].revents & POLLOUT) {
      const ssize_t written = write(master_, bytes.data(), bytes.size());
      if (written > 0) bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    // A program that ends on the last key still counts as a success, provided the terminal took
    // every byte.
    if (!Alive()) return bytes.empty();
  }
  return true;
}

std::size_t PtyProcess::ReadUntilQuiet(Milliseconds quiet, Milliseconds timeout) {
  const auto deadline = SteadyClock::now() + timeout;
  std::size_t total = 0;
  while (SteadyClock::now() < deadline) {
    // Each piece of output starts the quiet period anew, but never past the deadline: with a quiet
    // of 50 ms and 30 ms left, the wait is 30 ms.
    const auto wait = std::min<Milliseconds>(quiet, Milliseconds{MillisecondsLeft(deadline)});
    const std::size_t got = ReadOnce(wait);
    if (got == 0) break;
    total += got;
  }
  return total;
}

void PtyProcess::Resize(PtySize size) {
  winsize newSize{};
  newSize.ws_row = static_cast<unsigned short>(size.rows);
  newSize.ws_col = static_cast<unsigned short>(size.columns);
  // The kernel sends SIGWINCH to the foreground group when the size changes, so the program learns
  // of it as from a real window.
  ioctl(master_, TIOCSWINSZ, &newSize);
  screen_.Resize(size);
}

std::size_t PtyProcess::UnreadInput() const {
  // In canonical mode the terminal counts only whole lines; a line not yet ended is
  // unread input too.
  termios settings{};
  tcgetattr(slave_, &settings);
  termios counting = settings;
  counting.c_lflag &= ~static_cast<tcflag_t>(ICANON);
  // TCSANOW leaves the queue as it is; TCSAFLUSH would throw away the very input to be counted.
  tcsetattr(slave_, TCSANOW, &counting);
  int count = 0;
  ioctl(slave_, FIONREAD, &count);
  tcsetattr(slave_, TCSANOW, &settings);
  return static_cast<std::size_t>(std::max(count, 0));
}

// Goes to the program's process alone, not to its group as a Ctrl+C typed on the terminal would.
void PtyProcess::Signal(int signal) { kill(pid_, signal); }

// Works like Ctrl+S: the program's writes to the terminal are held until ResumeOutput.
void PtyProcess::StopOutput() { tcflow(slave_, TCOOFF); }

void PtyProcess::ResumeOutput() { tcflow(slave_, TCOON); }

std::optional<long long> PtyProcess::BytesReadByThread(std::string_view name) const {
  // The program itself, or the programs a shell runs in its place (its children).
  std::vector<std::string> processes = {std::to_string(pid_)};
  std::istringstream children(ReadWholeFile("/proc/" + std::to_string(pid_) + "/task/" +
                                            std::to_string(pid_) + "/children"));
  for (std::string child; children >> child;) processes.push_back(child);
  for (const std::string& process : processes) {
    const std::string tasks = "/proc/" + process + "/task";
    DIR* folder = opendir(tasks.c_str());
    if (folder == nullptr) continue;
    std::optional<long long> bytes;
    while (const dirent* entry = readdir(folder)) {
      const std::string task = tasks + "/" + entry->d_name;
      std::string comm = ReadWholeFile(task + "/comm");
      if (!comm.empty() && comm.back() == '\n') comm.pop_back();
      // The kernel keeps at most 15 characters of a thread's name, so a longer name never matches.
      if (comm != name) continue;
      std::istringstream io(ReadWholeFile(task + "/io"));
      std::string field;
      long long value = 0;
      while (io >> field >> value) {
        // rchar counts the bytes the thread got from read calls of every kind, not from the
        // terminal alone.
        if (field == "rchar:") bytes = value;
      }
    }
    closedir(folder);
    if (bytes) return bytes;
  }
  return std::nullopt;
}

long PtyProcess::MainThreadSystemCall() const {
  const std::string path = "/proc/" + std::to_string(pid_) + "/syscall";
  FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return -1;
  long number = -1;
  // While the thread is running the file holds the word "running" instead of a number, which gives
  // -1, as does a file that cannot be opened.
  if (std::fscanf(file, "%ld", &number) != 1) number = -1;
  std::fclose(file);
  return number;
}

void PtyProcess::CollectStatus(Milliseconds timeout) {
  if (status_) return;
  int status = 0;
  pollfd wait{statusPipe_, POLLIN, 0};
  // The constructor has already taken the pid off the pipe, so the next value on it is the wait
  // status.
  if (poll(&wait, 1, static_cast<int>(timeout.count())) <= 0) return;
  if (ReadAll(statusPipe_, &status, sizeof status, SteadyClock::now() + Milliseconds{1000})) {
    status_ = status;
  }
}

// A stopped program counts as alive, since the leader reports only its end.
bool PtyProcess::Alive() {
  CollectStatus(Milliseconds{0});
  return !status_;
}

bool PtyProcess::Stopped() const {
  const std::string stat = ReadWholeFile("/proc/" + std::to_string(pid_) + "/stat");
  // The name in parentheses may itself hold spaces or a parenthesis, so the last one is sought: in
  // "12 (a) b) T 1" it is at 8 and the state at 10.
  const auto close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() &&
         (stat[close + 2] == 'T' || stat[close + 2] == 't');
}

std::optional<int> PtyProcess::WaitForExit(Milliseconds timeout) {
  const auto deadline = SteadyClock::now() + timeout;
  while (Alive()) {
    if (SteadyClock::now() >= deadline) return std::nullopt;
    // Short slices keep the terminal drained, so a program with much left to write can reach its
    // end.
    ReadOnce(Milliseconds{std::min(20, MillisecondsLeft(deadline))});
  }
  // What the program wrote just before it ended is still in the terminal.
  while (ReadOnce(Milliseconds{20}) > 0) {
  }
  // This is the raw wait status, to be read with WIFEXITED and its kin.
  return status_;
}

termios PtyProcess::TerminalSettings() const {
  termios settings{};
  // Asked through this object's own slave descriptor, so it still works after the program has
  // ended.
  tcgetattr(slave_, &settings);
  return settings;
}

// Compared field by field, since padding bytes could differ between equal settings. The line
// discipline is not compared.
bool SameTerminalSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

std::string DescribeTerminalSettings(const termios& settings) {
  std::ostringstream text;
  text << std::hex << "iflag=" << settings.c_iflag << " oflag=" << settings.c_oflag
       << " cflag=" << settings.c_cflag << " lflag=" << settings.c_lflag << " cc=";
  // The cast prints a number rather than a raw control character; hex is still in force, so 27
  // appears as 1b.
  for (const cc_t character : settings.c_cc) text << static_cast<int>(character) << ',';
  return text.str();
}

}  // namespace klaviatura
