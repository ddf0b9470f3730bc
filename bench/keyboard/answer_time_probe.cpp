// How long a terminal takes to answer the start-up questions: run inside the terminal
// (or over ssh, or in tmux or screen), it puts the terminal in raw mode, asks the same
// questions as the trainer's start with the built-in layout (mode 1036, the keyboard
// protocol's flags, XTVERSION, DA2, then DA1, whose answer ends them), and times each
// round from the write to the last byte of the DA1 answer. The figures go to FILE (the
// terminal's screen is the probe's own), one line: rounds, the first round (asked at
// once, as the trainer started by the terminal itself asks), median, p99 and max in
// milliseconds, and the answer's bytes of the first round.
//
//   answer_time_probe FILE [ROUNDS]
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr std::string_view kQuestions = "\x1b[?1036$p\x1b[?u\x1b[>0q\x1b[>c\x1b[c";
constexpr int kPatienceMs = 5000;

// Whether `bytes` holds the DA1 answer (ESC [ ? ... c) in full.
bool HasPrimaryAttributes(const std::string& bytes) {
  for (std::size_t at = bytes.find("\x1b[?"); at != std::string::npos;
       at = bytes.find("\x1b[?", at + 1)) {
    std::size_t end = at + 3;
    while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';'))
      ++end;
    if (end < bytes.size() && bytes[end] == 'c') return true;
  }
  return false;
}

std::string Printable(const std::string& bytes) {
  std::string text;
  for (const char byte : bytes) {
    if (byte == '\x1b') {
      text += "\\e";
    } else if (static_cast<unsigned char>(byte) < 0x20) {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02x", static_cast<unsigned char>(byte));
      text += code;
    } else {
      text += byte;
    }
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE [ROUNDS]\n", argv[0]);
    return 2;
  }
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 50;
  termios saved{};
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return 1;
  termios raw = saved;
  cfmakeraw(&raw);
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);
  std::vector<double> times;
  std::string first;
  int unanswered = 0;
  for (int round = 0; round < rounds; ++round) {
    std::string answer;
    const auto start = std::chrono::steady_clock::now();
    if (write(STDOUT_FILENO, kQuestions.data(), kQuestions.size()) !=
        static_cast<ssize_t>(kQuestions.size()))
      break;
    bool complete = false;
    while (!complete) {
      pollfd ready{STDIN_FILENO, POLLIN, 0};
      if (poll(&ready, 1, kPatienceMs) <= 0) break;
      char bytes[512];
      const ssize_t count = read(STDIN_FILENO, bytes, sizeof bytes);
      if (count <= 0) break;
      answer.append(bytes, static_cast<std::size_t>(count));
      complete = HasPrimaryAttributes(answer);
    }
    const auto took = std::chrono::steady_clock::now() - start;
    if (!complete) {
      ++unanswered;
      continue;
    }
    times.push_back(std::chrono::duration<double, std::milli>(took).count());
    if (first.empty()) first = answer;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  const double firstTime = times.empty() ? -1.0 : times.front();
  std::sort(times.begin(), times.end());
  const auto at = [&](double q) {
    if (times.empty()) return -1.0;
    return times[std::min(times.size() - 1,
                          static_cast<std::size_t>(q * static_cast<double>(times.size() - 1)))];
  };
  FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) return 1;
  std::fprintf(out, "rounds %zu unanswered %d first %.3f median %.3f p99 %.3f max %.3f answer %s\n",
               times.size(), unanswered, firstTime, at(0.5), at(0.99),
               times.empty() ? -1.0 : times.back(), Printable(first).c_str());
  std::fclose(out);
  return 0;
}
