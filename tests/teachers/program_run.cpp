/*
 * Runs a program as a child process and collects its two output streams, its exit status and
 * whether it was killed. RunToEnd prepares the arguments and environment, forks, and drains both
 * pipes through ReadBoth before it waits, so that a child with much to write cannot stall on a
 * full pipe. ScratchFolder owns a uniquely named temporary directory from construction to
 * destruction.
 */
#include "tests/teachers/program_run.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace klaviatura {

namespace {

// False when the program kept both pipes open and silent for a minute.
bool ReadBoth(int outputFd, int errorFd, std::string& output, std::string& errors) {
  pollfd fds[2] = {{outputFd, POLLIN, 0}, {errorFd, POLLIN, 0}};
  std::string* sinks[2] = {&output, &errors};
  int open = 2;
  while (open > 0) {
    // The timeout starts afresh each round, so a program that keeps writing may run for more than
    // a minute in all.
    if (poll(fds, 2, 60000) <= 0) {
      for (const pollfd& fd : fds) {
        if (fd.fd >= 0) close(fd.fd);
      }
      return false;
    }
    for (int i = 0; i < 2; ++i) {
      // poll skips a descriptor of -1 and leaves its revents 0. A hang-up sets revents even
      // without POLLIN, and read then returns 0 once the pipe is drained.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  return true;
}

}  // namespace

// No settings file of the machine's: a lab's settings would change what is tested.
const char* const kNoSystemSettings = "KLAVIATURA_SYSTEM_SETTINGS=/nonexistent/klaviatura.conf";

ProgramRun RunToEndWith(const std::vector<std::string>& environment,
                        const std::vector<std::string>& arguments) {
  RunSetup setup;
  setup.environment = environment;
  return RunToEnd(arguments, std::nullopt, setup);
}

ProgramRun RunToEnd(const std::vector<std::string>& arguments,
                    const std::optional<std::string>& outputPath, const RunSetup& setup) {
  int outputPipe[2];
  int errorPipe[2];
  // Close-on-exec drops the original pipe ends at execve; the copies dup2 makes do not carry the
  // flag and stay open.
  if (pipe2(outputPipe, O_CLOEXEC) != 0 || pipe2(errorPipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("no pipe");
  }
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // The test's environment with the entries set over it, made before the fork.
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) variables.emplace_back(*entry);
  std::vector<std::string> overrides{kNoSystemSettings};
  // Another account has its own home, and so its own settings file, as after a login.
  if (const auto& account = setup.account) {
    const passwd* entry = getpwuid(account->uid);
    overrides.push_back("HOME=" + std::string(entry != nullptr ? entry->pw_dir : "/nonexistent"));
    overrides.emplace_back("XDG_CONFIG_HOME=");
  }
  // The caller's entries come last, so they win over the defaults above.
  overrides.insert(overrides.end(), setup.environment.begin(), setup.environment.end());
  for (const std::string& entry : overrides) {
    // The name keeps its '=': "LANG=C" gives "LANG=", which spares LANGUAGE. For "LC_ALL=" name
    // and entry are equally long, so the variable is only removed.
    const std::string name = entry.substr(0, entry.find('=') + 1);
    std::erase_if(variables, [&](const std::string& v) { return v.starts_with(name); });
    if (entry.size() > name.size()) variables.push_back(entry);
  }
  std::vector<char*> envp;
  // These pointers lead into the strings of `variables`, which must not change until execve.
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("no fork");
  if (pid == 0) {
    // Both files are opened before the change of account, with the test's own rights.
    const int input = open(setup.inputPath ? setup.inputPath->c_str() : "/dev/null", O_RDONLY);
    const int output = outputPath ? open(outputPath->c_str(), O_WRONLY) : outputPipe[1];
    dup2(input, STDIN_FILENO);
    dup2(output, STDOUT_FILENO);
    dup2(errorPipe[1], STDERR_FILENO);
    if (const auto& account = setup.account) {
      // Groups go first: after setuid to an ordinary account the process may no longer change
      // them.
      if (setgroups(account->groups.size(), account->groups.data()) != 0 ||
          setgid(account->gid) != 0 || setuid(account->uid) != 0) {
        _exit(126);
      }
    }
    execve(argv[0], argv.data(), envp.data());
    // Reached only when execve fails; _exit leaves the buffers and exit handlers copied from the
    // test alone.
    _exit(127);
  }
  // While the parent holds a write end, its reads would never see the end of the output.
  close(outputPipe[1]);
  close(errorPipe[1]);
  ProgramRun run;
  if (!ReadBoth(outputPipe[0], errorPipe[0], run.output, run.errors)) {
    kill(pid, SIGKILL);
    run.killed = true;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
  return run;
}

ScratchFolder::ScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "klaviatura-XXXXXX").string();
  // mkdtemp puts the real name in place of the X's, in `pattern` itself.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ScratchFolder::Write(const std::string& name, const std::string& content) const {
  // The unnamed stream closes at the end of this statement, so the content is flushed before the
  // path is returned.
  std::ofstream(Path(name), std::ios::binary) << content;
  return Path(name);
}

std::string ScratchFolder::Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace klaviatura
