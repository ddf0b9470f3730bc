// klaviatura: the typing trainer. With no arguments it is the trainer and nothing else;
// as a Linux program it also answers --help and --version.
#include <cstdio>
#include <cstring>

#include "app/program.h"

namespace {

constexpr const char* kUsage =
    "Usage: klaviatura [--help | --version]\n"
    "A full-screen keyboard-typing trainer for school pupils. Run it with no arguments\n"
    "in a terminal of at least 80x24; ESC leaves. Keys may also come from standard\n"
    "input: each byte is one key, and the trainer ends at the end of the input.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 1) return klaviatura::RunProgram();
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::puts("klaviatura " KLAVIATURA_VERSION);
    return 0;
  }
  std::fprintf(stderr, "klaviatura: unknown argument '%s'\n%s", argv[1], kUsage);
  return 2;
}
