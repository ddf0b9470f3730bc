// klaviatura: the typing trainer. With no arguments it is the trainer and nothing else;
// as a Linux program it also answers --help and --version.
#include <cstdio>
#include <cstring>

#include "app/command_line_output.h"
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
    return klaviatura::WriteStandardOutput(kUsage, "help") ? 0 : 1;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    return klaviatura::WriteStandardOutput("klaviatura " KLAVIATURA_VERSION "\n", "version") ? 0 : 1;
  }
  std::fprintf(stderr, "klaviatura: unknown argument '%s'\n%s",
               klaviatura::EscapeControlCharacters(argv[1]).c_str(), kUsage);
  return 2;
}
