#include "app/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <utility>

#include "app/command_line_output.h"
#include "app/formatted.h"
#include "base/teacher_language.h"

namespace klaviatura {

namespace {

enum OptionCode : int {
  kExercises = 256,
  kCheckExercises,
  kReport,
  kResults,
  kPupil,
  kClassSummary,
  kCsv,
  kHtml,
  kVolume,
  kLayoutSwitch,
  kHelp,
  kVersion
};

constexpr std::size_t kMaxPupilBytes = 100;

struct OptionEntry {
  const char* name;
  int argument;           // no_argument, required_argument or optional_argument
  const char* valueName;  // shown in --help after the name
  const char* help;
  OptionCode code;
};

// Every option, with its one line of --help; the manual page describes each at length.
constexpr std::array kOptions = {
    OptionEntry{"exercises", required_argument, "FILE",
                "train on a teacher's own exercise list from FILE", kExercises},
    OptionEntry{"check-exercises", required_argument, "FILE",
                "check a teacher's list, print a summary and exit", kCheckExercises},
    OptionEntry{"report", required_argument, "FILE",
                "append a report of the session to FILE at the end", kReport},
    OptionEntry{"results", required_argument, "DIR",
                N_("save the session as a file in the class folder DIR"), kResults},
    OptionEntry{"pupil", required_argument, "NAME",
                N_("the pupil's name in the report and the results"), kPupil},
    OptionEntry{"class-summary", required_argument, "DIR",
                N_("sum up the class folder DIR per pupil and exit"), kClassSummary},
    OptionEntry{"csv", required_argument, "FILE",
                N_("with --class-summary: every session to FILE as CSV"), kCsv},
    OptionEntry{"html", required_argument, "FILE",
                N_("with --class-summary: a web page with charts to FILE"), kHtml},
    OptionEntry{"volume", required_argument, "N", "sound volume 0..100 (default 100; 0 is silent)",
                kVolume},
    OptionEntry{"layout-switch", optional_argument, "[=KEY]",
                "a built-in Russian layout, switched with KEY", kLayoutSwitch},
    OptionEntry{"help", no_argument, nullptr, "show this help and exit", kHelp},
    OptionEntry{"version", no_argument, nullptr, "show the version and exit", kVersion},
};

constexpr std::string_view kUsage =
    "Usage: klaviatura [--exercises FILE] [--report FILE] [--results DIR]\n"
    "                  [--pupil NAME] [--volume N] [--layout-switch[=KEY]]\n"
    "       klaviatura --class-summary DIR [--csv FILE] [--html FILE]\n"
    "       klaviatura --check-exercises FILE | --help | --version\n";

std::array<option, kOptions.size() + 1> GetoptTable() {
  std::array<option, kOptions.size() + 1> table{};
  for (std::size_t i = 0; i < kOptions.size(); ++i) {
    table[i] = {kOptions[i].name, kOptions[i].argument, nullptr, kOptions[i].code};
  }
  return table;  // the last entry stays all zero, as getopt_long wants
}

const OptionEntry* EntryOf(int code) {
  for (const OptionEntry& entry : kOptions) {
    if (entry.code == code) return &entry;
  }
  return nullptr;
}

std::optional<int> ParseVolume(std::string_view text) {
  int value = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0 || value > 100) {
    return std::nullopt;
  }
  return value;
}

class Parser {
 public:
  CommandLine Parse(int argc, char** argv) {
    const auto table = GetoptTable();
    opterr = 0;  // the messages are ours, with the usage line after them
    optind = 0;  // 0, not 1: getopt starts afresh on a new argv
    for (;;) {
      const int code = getopt_long(argc, argv, ":", table.data(), nullptr);
      if (code == -1) break;
      if (code == ':') return Error("option '" + Shown(argv[optind - 1]) + "' needs a value");
      if (code == '?') return Unknown(argv[optind - 1]);
      if (!Take(code, optarg != nullptr ? optarg : "")) return line_;
    }
    if (optind < argc) return Error("unknown argument '" + Shown(argv[optind]) + "'");
    if ((line_.summary.csvFile || line_.summary.htmlFile) &&
        line_.action != CommandAction::ClassSummary && line_.action != CommandAction::ShowHelp &&
        line_.action != CommandAction::ShowVersion) {
      return Error(_("--csv and --html go with --class-summary"));
    }
    return line_;
  }

 private:
  bool Take(int code, std::string_view value) {
    switch (code) {
      case kExercises:
      case kCheckExercises:
        if (line_.options.exercisesFile) return Fail("only one exercise list can be given");
        line_.options.exercisesFile = std::string(value);
        if (code == kCheckExercises) Act(CommandAction::CheckExercises);
        return true;
      case kReport:
        if (line_.options.reportFile) return Fail("only one report file can be given");
        line_.options.reportFile = std::string(value);
        return true;
      case kResults:
        if (line_.options.resultsFolder) return Fail(_("only one results folder can be given"));
        line_.options.resultsFolder = std::string(value);
        return true;
      case kPupil:
        return TakePupil(value);
      case kClassSummary:
        if (!line_.summary.folder.empty() || value.empty())
          return Fail(_("--class-summary takes one class folder"));
        line_.summary.folder = std::string(value);
        Act(CommandAction::ClassSummary);
        return true;
      case kCsv:
        if (line_.summary.csvFile) return Fail(_("only one CSV file can be given"));
        line_.summary.csvFile = std::string(value);
        return true;
      case kHtml:
        if (line_.summary.htmlFile) return Fail(_("only one web page can be given"));
        line_.summary.htmlFile = std::string(value);
        return true;
      case kVolume:
        if (const auto volume = ParseVolume(value)) {
          line_.options.volumePercent = *volume;
          return true;
        }
        return Fail("--volume takes a whole number from 0 to 100, not '" + Shown(value) + "'");
      case kLayoutSwitch:
        return TakeLayoutSwitch(value);
      case kHelp:
        Act(CommandAction::ShowHelp);
        return true;
      case kVersion:
        Act(CommandAction::ShowVersion);
        return true;
      default:
        return Fail("unknown option");
    }
  }

  // A name for the report's and the results' lines: one line of printable text.
  bool TakePupil(std::string_view name) {
    if (line_.options.pupil) return Fail(_("only one pupil can be given"));
    if (name.empty() || name.size() > kMaxPupilBytes || Shown(name) != name ||
        name.find_first_not_of(' ') == std::string_view::npos) {
      return Fail(Formatted(_("--pupil takes a name of 1 to %zu characters without control "
                              "characters, not '%s'"),
                            kMaxPupilBytes, Shown(name).c_str()));
    }
    line_.options.pupil = std::string(name);
    return true;
  }

  bool TakeLayoutSwitch(std::string_view name) {
    if (line_.options.layoutSwitch) return Fail("only one layout switch can be given");
    LayoutSwitchRequest request;
    if (!name.empty()) {
      request.key = ParseSwitchKey(name);
      if (!request.key) {
        return Fail("--layout-switch takes F2..F9, Ctrl+A..Ctrl+Z or RightCtrl, not '" +
                    Shown(name) + "'");
      }
    }
    line_.options.layoutSwitch = request;
    return true;
  }

  // --help and --version win over the rest; checking a list wins over running.
  void Act(CommandAction action) {
    if (line_.action == CommandAction::ShowHelp || line_.action == CommandAction::ShowVersion)
      return;
    line_.action = action;
  }

  // getopt names the option it did not take in optopt: a short option's letter, the
  // code of a long option given a value it does not take, or 0 for an unknown long one.
  CommandLine Unknown(std::string_view lastArgument) {
    if (const OptionEntry* entry = EntryOf(optopt)) {
      return Error(std::string("option '--") + entry->name + "' takes no value");
    }
    if (optopt > 0 && optopt < 256) {
      return Error("unknown option '-" + Shown(std::string(1, static_cast<char>(optopt))) + "'");
    }
    return Error("unknown option '" + Shown(lastArgument) + "'");
  }

  bool Fail(std::string message) {
    Error(std::move(message));
    return false;
  }

  CommandLine Error(std::string message) {
    line_.action = CommandAction::UsageError;
    line_.error = std::move(message);
    return line_;
  }

  static std::string Shown(std::string_view argument) { return EscapeControlCharacters(argument); }

  CommandLine line_;
};

}  // namespace

CommandLine ParseCommandLine(int argc, char** argv) { return Parser().Parse(argc, argv); }

std::string_view UsageLine() { return kUsage; }

std::string HelpText() {
  std::string text(kUsage);
  text += "A full-screen keyboard-typing trainer for school pupils; ESC leaves.\n\n";
  for (const OptionEntry& entry : kOptions) {
    std::string left = std::string("  --") + entry.name;
    if (entry.valueName != nullptr) {
      // An optional value is given only as --opt=VALUE, so it is shown joined.
      if (entry.argument != optional_argument) left += ' ';
      left += entry.valueName;
    }
    left.resize(std::max<std::size_t>(left.size() + 2, 26), ' ');
    text += left + _(entry.help) + "\n";
  }
  text +=
      "\nKeys may also come from standard input: each byte is one key, and the trainer\n"
      "ends at the end of the input. See klaviatura(1).\n";
  return text;
}

}  // namespace klaviatura
