#include "app/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <optional>
#include <utility>

#include "app/command_line_output.h"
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
  kShowSettings,
  kHelp,
  kVersion
};

constexpr std::size_t kMaxPupilCharacters = 100;

// Where an option stands in the usage lines: among the optional parts of a session's
// run; as what asks for the class summary, or among that one's optional parts; as one
// of the commands that do one thing and exit, or of the two that win over the rest.
enum class Synopsis { Session, Summary, SummaryPart, Command, About };

struct OptionEntry {
  const char* name;
  int argument;           // no_argument, required_argument or optional_argument
  const char* valueName;  // shown in --help after the name (translated)
  const char* help;       // translated
  OptionCode code;
  Synopsis synopsis;
  // Whether a settings file may set it ("name = value"), and what is in force when
  // nothing sets it (translated; null for nothing at all).
  bool inSettings = false;
  const char* defaultShown = nullptr;
  // Another option that sets the same thing: given on the command line, this one
  // takes the place of that one's value from a settings file.
  OptionCode replaces{};
};

// Every option, with its one line of --help; the manual page describes each at length.
// TRANSLATORS: the value names (FILE, DIR, NAME, N, KEY) are shown after the options in --help.
constexpr std::array kOptions = {
    OptionEntry{"exercises", required_argument, N_("FILE"),
                N_("train on a teacher's own exercise list from FILE"), kExercises,
                Synopsis::Session, true, N_("the built-in list")},
    OptionEntry{"check-exercises", required_argument, N_("FILE"),
                N_("check a teacher's list, print a summary and exit"), kCheckExercises,
                Synopsis::Command, false, nullptr, kExercises},
    OptionEntry{"report", required_argument, N_("FILE"),
                N_("append a report of the session to FILE at the end"), kReport, Synopsis::Session,
                true, N_("none")},
    OptionEntry{"results", required_argument, N_("DIR"),
                N_("save the session as a file in the class folder DIR"), kResults,
                Synopsis::Session, true, N_("none")},
    OptionEntry{"pupil", required_argument, N_("NAME"),
                N_("the pupil's name in the report and the results"), kPupil, Synopsis::Session,
                true, N_("the account's full name")},
    OptionEntry{"class-summary", required_argument, N_("DIR"),
                N_("sum up the class folder DIR per pupil and exit"), kClassSummary,
                Synopsis::Summary},
    OptionEntry{"csv", required_argument, N_("FILE"),
                N_("with --class-summary: every session to FILE as CSV"), kCsv,
                Synopsis::SummaryPart},
    OptionEntry{"html", required_argument, N_("FILE"),
                N_("with --class-summary: a web page with charts to FILE"), kHtml,
                Synopsis::SummaryPart},
    OptionEntry{"volume", required_argument, N_("N"),
                N_("sound volume 0..100 (default 100; 0 is silent)"), kVolume, Synopsis::Session,
                true, "100"},
    OptionEntry{"layout-switch", optional_argument, N_("[=KEY]"),
                N_("a built-in Russian layout, switched with KEY"), kLayoutSwitch,
                Synopsis::Session, true, N_("off")},
    OptionEntry{"show-settings", no_argument, nullptr,
                N_("show the settings in force and where each is from"), kShowSettings,
                Synopsis::Command},
    OptionEntry{"help", no_argument, nullptr, N_("show this help and exit"), kHelp,
                Synopsis::About},
    OptionEntry{"version", no_argument, nullptr, N_("show the version and exit"), kVersion,
                Synopsis::About},
};

// The usage lines are kept shorter than a terminal's 80 columns; a form of the command
// that is longer goes on over more lines.
constexpr std::size_t kUsageWidth = 79;

// A settings file's value "on" for an option whose value may be left out: the option
// without one.
constexpr std::string_view kOn = "on";

// The largest settings file read; a few lines are all it ever needs.
constexpr std::size_t kMaxSettingsBytes = 64 * 1024;

std::array<option, kOptions.size() + 1> GetoptTable() {
  std::array<option, kOptions.size() + 1> table{};
  for (std::size_t i = 0; i < kOptions.size(); ++i) {
    // A null flag makes getopt_long return the code itself instead of storing it and returning 0.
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

const OptionEntry* SettingNamed(std::string_view name) {
  for (const OptionEntry& entry : kOptions) {
    if (entry.inSettings && name == entry.name) return &entry;
  }
  return nullptr;
}

// The option whose value an option sets.
OptionCode SlotOf(const OptionEntry& entry) {
  return entry.replaces != OptionCode{} ? entry.replaces : entry.code;
}

std::string SettingNames() {
  std::string names;
  for (const OptionEntry& entry : kOptions) {
    if (!entry.inSettings) continue;
    if (!names.empty()) names += ", ";
    names += entry.name;
  }
  return names;
}

std::optional<Volume> ParseVolume(std::string_view text) {
  int value = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return Volume::AtLevel(value);
}

std::string Shown(std::string_view argument) { return EscapeControlCharacters(argument); }

class Parser {
 public:
  // `inSettingsFile`: the values come from a settings file's lines, whose messages name
  // each setting as the file spells it (volume), not as the command line does (--volume).
  explicit Parser(bool inSettingsFile = false) : inSettingsFile_(inSettingsFile) {}

  CommandLine Parse(int argc, char** argv) {
    const auto table = GetoptTable();
    opterr = 0;  // the messages are ours, with the usage line after them
    optind = 0;  // 0, not 1: getopt starts afresh on a new argv
    for (;;) {
      const int code = getopt_long(argc, argv, ":", table.data(), nullptr);
      if (code == -1) break;
      if (code == ':') {
        return Error(Formatted(_("option '%s' needs a value"), Shown(argv[optind - 1]).c_str()));
      }
      if (code == '?') return Unknown(argv[optind - 1]);
      const std::string_view value = optarg != nullptr ? optarg : "";
      for (std::size_t i = 0; i < kOptions.size(); ++i) {
        if (kOptions[i].code == code) given_[i] = value;
      }
      if (!Take(code, value)) return line_;
    }
    if (optind < argc) {
      return Error(Formatted(_("unknown argument '%s'"), Shown(argv[optind]).c_str()));
    }
    if ((line_.summary.csvFile || line_.summary.htmlFile) &&
        line_.action != CommandAction::ClassSummary && line_.action != CommandAction::ShowHelp &&
        line_.action != CommandAction::ShowVersion) {
      return Error(_("--csv and --html go with --class-summary"));
    }
    return line_;
  }

  // The value each option was given, by its place in kOptions; views of argv.
  // Nothing here allocates: with too little memory to start, the command line alone
  // must still be read (program.h).
  const std::array<std::optional<std::string_view>, kOptions.size()>& Given() const {
    return given_;
  }

  // Takes one value as the option `code` would; the message when it is refused.
  std::optional<std::string> Check(int code, std::string_view value) {
    if (Take(code, value)) return std::nullopt;
    return line_.error;
  }

 private:
  bool Take(int code, std::string_view value) {
    switch (code) {
      case kExercises:
      case kCheckExercises:
        if (line_.options.exercisesFile) return Fail(_("only one exercise list can be given"));
        line_.options.exercisesFile = std::string(value);
        if (code == kCheckExercises) Act(CommandAction::CheckExercises);
        return true;
      case kReport:
        if (line_.options.reportFile) return Fail(_("only one report file can be given"));
        // An empty name would be found out only at the lesson's end, as a write that fails.
        if (value.empty()) {
          return Fail(Formatted(_("%s needs a file name"), Spelled("report").c_str()));
        }
        line_.options.reportFile = std::string(value);
        return true;
      case kResults:
        if (line_.options.resultsFolder) return Fail(_("only one results folder can be given"));
        if (value.empty()) {
          return Fail(Formatted(_("%s needs a folder name"), Spelled("results").c_str()));
        }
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
          line_.options.volume = *volume;
          return true;
        }
        return Fail(Formatted(_("%s takes a whole number from 0 to 100, not '%s'"),
                              Spelled("volume").c_str(), Shown(value).c_str()));
      case kLayoutSwitch:
        return TakeLayoutSwitch(value);
      case kShowSettings:
        Act(CommandAction::ShowSettings);
        return true;
      case kHelp:
        Act(CommandAction::ShowHelp);
        return true;
      case kVersion:
        Act(CommandAction::ShowVersion);
        return true;
      default:
        return Fail(_("unknown option"));
    }
  }

  // A name for the report's and the results' lines: one line of printable UTF-8 text,
  // 1 to 100 characters (not bytes: a Russian letter is two). Shown() escapes nothing
  // in it but its backslashes, each of which it doubles: no control, no bidirectional
  // mark, nothing that is not UTF-8.
  bool TakePupil(std::string_view name) {
    if (line_.options.pupil) return Fail(_("only one pupil can be given"));
    const auto backslashes = static_cast<std::size_t>(std::count(name.begin(), name.end(), '\\'));
    const auto characters =
        static_cast<std::size_t>(std::count_if(name.begin(), name.end(), [](char byte) {
          return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
        }));
    if (name.empty() || characters > kMaxPupilCharacters ||
        Shown(name).size() != name.size() + backslashes ||
        name.find_first_not_of(' ') == std::string_view::npos) {
      return Fail(Formatted(_("%s takes a name of 1 to %zu characters without control "
                              "characters, not '%s'"),
                            Spelled("pupil").c_str(), kMaxPupilCharacters, Shown(name).c_str()));
    }
    line_.options.pupil = std::string(name);
    return true;
  }

  bool TakeLayoutSwitch(std::string_view name) {
    if (line_.options.layoutSwitch) return Fail(_("only one layout switch can be given"));
    LayoutSwitchRequest request;
    if (!name.empty()) {
      request.key = ParseSwitchKey(name);
      if (!request.key) {
        return Fail(Formatted(_("%s takes F2..F9, Ctrl+A..Ctrl+Z or RightCtrl, not '%s'"),
                              Spelled("layout-switch").c_str(), Shown(name).c_str()));
      }
    }
    line_.options.layoutSwitch = request;
    return true;
  }

  // --help and --version win over the rest; the settings shown win over checking a
  // list or summing up a class, and those win over running.
  void Act(CommandAction action) {
    const auto rank = [](CommandAction of) {
      switch (of) {
        case CommandAction::ShowHelp:
        case CommandAction::ShowVersion:
          return 3;
        case CommandAction::ShowSettings:
          return 2;
        case CommandAction::CheckExercises:
        case CommandAction::ClassSummary:
          return 1;
        default:
          return 0;
      }
    };
    if (rank(line_.action) > rank(action) || rank(line_.action) == 3) return;
    line_.action = action;
  }

  // getopt names the option it did not take in optopt: a short option's letter, the
  // code of a long option given a value it does not take, or 0 for an unknown long one.
  CommandLine Unknown(std::string_view lastArgument) {
    if (const OptionEntry* entry = EntryOf(optopt)) {
      return Error(Formatted(_("option '--%s' takes no value"), entry->name));
    }
    if (optopt > 0 && optopt < 256) {
      return Error(Formatted(_("unknown option '-%s'"),
                             Shown(std::string(1, static_cast<char>(optopt))).c_str()));
    }
    return Error(Formatted(_("unknown option '%s'"), Shown(lastArgument).c_str()));
  }

  // The option `name` as its value's source spells it.
  std::string Spelled(const char* name) const {
    return inSettingsFile_ ? std::string(name) : std::string("--") + name;
  }

  bool Fail(std::string message) {
    Error(std::move(message));
    return false;
  }

  // Sets the action directly, not through Act, so an error found after --help still ends as
  // UsageError.
  CommandLine Error(std::string message) {
    line_.action = CommandAction::UsageError;
    line_.error = std::move(message);
    return line_;
  }

  bool inSettingsFile_;
  CommandLine line_;
  std::array<std::optional<std::string_view>, kOptions.size()> given_{};
};

// The value in force for one settable option, and where it came from.
struct Setting {
  std::string value;
  std::string place;  // FILE:LINE
  int line = 0;
};

// One line of a settings file, split at its first '='.
struct SettingLine {
  std::string_view name;
  std::string_view value;
  bool assignment = false;  // false: a blank line or a comment
  bool wellFormed = true;
};

std::string_view Trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

SettingLine SplitSettingLine(std::string_view text) {
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);  // a Windows editor's line end
  text = Trimmed(text);
  if (text.empty() || text.front() == '#') return {};
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return {{}, {}, true, false};
  std::string_view value = Trimmed(text.substr(equals + 1));
  // Quotes around a value are not needed, and are taken off when given.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    value = value.substr(1, value.size() - 2);
  }
  return {Trimmed(text.substr(0, equals)), value, true, true};
}

// Every "name = value" of the files, later ones over earlier ones; each fault as one
// line added to `faults`.
std::map<int, Setting> ReadSettings(const std::vector<SettingsFile>& files, std::string& faults) {
  std::map<int, Setting> settings;
  const auto fault = [&faults](const std::string& place, const std::string& message) {
    faults += place + ": " + message + "\n";
  };
  for (const SettingsFile& file : files) {
    const std::string path = Shown(file.path);
    if (!file.fault.empty()) fault(path, file.fault);
    if (!file.text) continue;
    if (file.text->size() > kMaxSettingsBytes) {
      fault(path, _("is larger than 64 KiB; a settings file is far smaller"));
      continue;
    }
    std::string_view text = *file.text;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a byte-order mark
    std::map<int, int> setHere;  // option → the line of this file that set it
    int lineNumber = 0;
    while (!text.empty()) {
      ++lineNumber;
      const std::size_t end = std::min(text.find('\n'), text.size());
      const SettingLine line = SplitSettingLine(text.substr(0, end));
      text.remove_prefix(std::min(end + 1, text.size()));
      if (!line.assignment) continue;
      const std::string place = path + ":" + std::to_string(lineNumber);
      if (!line.wellFormed) {
        fault(place,
              Formatted(_("a setting is written as name = value, for example %s"), "volume = 50"));
        continue;
      }
      const OptionEntry* entry = SettingNamed(line.name);
      if (entry == nullptr) {
        fault(place, Formatted(_("'%s' is not a setting; the settings are %s"),
                               Shown(line.name).c_str(), SettingNames().c_str()));
        continue;
      }
      if (const auto earlier = setHere.find(entry->code); earlier != setHere.end()) {
        fault(place, Formatted(_("'%s' is set twice in this file (first on line %d)"), entry->name,
                               earlier->second));
        continue;
      }
      setHere[entry->code] = lineNumber;
      if (line.value.empty()) {
        settings.erase(entry->code);  // taken back
        continue;
      }
      std::string_view value = line.value;
      if (entry->argument != required_argument && value == kOn) {
        value = {};
      } else if (entry->argument == no_argument) {
        fault(place, Formatted(_("'%s' takes the value %s, or nothing"), entry->name, "on"));
        continue;
      }
      if (const auto refused = Parser(true).Check(entry->code, value)) {
        fault(place, *refused);
        continue;
      }
      settings[entry->code] = {std::string(line.value), place, lineNumber};
    }
  }
  return settings;
}

// The option as the command line would give it.
std::string AsArgument(const OptionEntry& entry, std::string_view value) {
  std::string argument = std::string("--") + entry.name;
  if (entry.argument != required_argument && value == kOn) return argument;
  return argument + "=" + std::string(value);
}

}  // namespace

CommandLine ParseCommandLine(int argc, char** argv) { return Parser().Parse(argc, argv); }

CommandLine ParseCommandLine(int argc, char** argv, const std::vector<SettingsFile>& files) {
  Parser alone;
  CommandLine line = alone.Parse(argc, argv);
  if (line.action != CommandAction::RunTrainer && line.action != CommandAction::ShowSettings) {
    return line;
  }
  std::string faults;
  const std::map<int, Setting> fromFiles = ReadSettings(files, faults);
  if (!faults.empty()) {
    line.action = CommandAction::SettingsError;
    line.error = faults;
    return line;
  }
  // Which options the command line sets itself.
  std::map<int, std::string> onCommandLine;
  for (std::size_t i = 0; i < kOptions.size(); ++i) {
    if (const auto value = alone.Given()[i]) {
      onCommandLine[SlotOf(kOptions[i])] = std::string(*value);
    }
  }
  // The files' values that the command line leaves standing come first, as options.
  std::vector<std::string> arguments{argc > 0 ? argv[0] : "klaviatura"};
  std::vector<SettingInForce> inForce;
  for (const OptionEntry& entry : kOptions) {
    if (!entry.inSettings) continue;
    SettingInForce shown{entry.name,
                         entry.defaultShown != nullptr ? _(entry.defaultShown) : "",
                         SettingSource::Default,
                         {}};
    if (const auto given = onCommandLine.find(entry.code); given != onCommandLine.end()) {
      shown.value = entry.argument != required_argument && given->second.empty()
                        ? std::string(kOn)
                        : Shown(given->second);
      shown.source = SettingSource::CommandLine;
    } else if (const auto set = fromFiles.find(entry.code); set != fromFiles.end()) {
      arguments.push_back(AsArgument(entry, set->second.value));
      shown.value = Shown(set->second.value);
      shown.source = SettingSource::File;
      shown.place = set->second.place;
    }
    inForce.push_back(std::move(shown));
  }
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  std::vector<char*> all;
  for (std::string& argument : arguments) all.push_back(argument.data());
  all.push_back(nullptr);
  line = Parser().Parse(static_cast<int>(all.size() - 1), all.data());
  line.settings = std::move(inForce);
  return line;
}

namespace {

// How many characters `text` shows: a value name may be Cyrillic.
std::size_t ShownLength(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// The option as it is given: "--report FILE"; an optional value only as --opt=VALUE,
// so it is shown joined: "--layout-switch[=KEY]".
std::string OptionWord(const OptionEntry& entry) {
  std::string word = std::string("--") + entry.name;
  if (entry.valueName != nullptr) {
    if (entry.argument != optional_argument) word += ' ';
    word += _(entry.valueName);
  }
  return word;
}

// The options of one place in the usage lines, each in brackets when it may be left
// out.
std::vector<std::string> WordsOf(Synopsis synopsis, bool bracketed) {
  std::vector<std::string> words;
  for (const OptionEntry& entry : kOptions) {
    if (entry.synopsis != synopsis) continue;
    std::string word = bracketed ? "[" : "";
    word.append(OptionWord(entry)).append(bracketed ? "]" : "");
    words.push_back(std::move(word));
  }
  return words;
}

std::string Joined(const std::vector<std::string>& words, std::string_view separator) {
  std::string joined;
  for (const std::string& word : words) {
    if (!joined.empty()) joined.append(separator);
    joined.append(word);
  }
  return joined;
}

// How a form of the command that does not fit one line goes on: under its first
// option, or as the command again (a choice of one among several is as true split
// over two lines).
enum class Continuation { UnderTheOptions, CommandAgain };

constexpr std::string_view kProgramName = "klaviatura";

// Where the options' help begins in --help, unless an option is wider.
constexpr std::size_t kHelpColumn = 26;

// One form of the command: the program's name after `start` ("Usage: " or as many
// blanks), then its parts joined by `separator`, wrapped at kUsageWidth between parts.
std::string UsageForm(std::string_view start, const std::vector<std::string>& parts,
                      std::string_view separator, Continuation continuation) {
  const std::string indent(ShownLength(start), ' ');
  std::string text;
  std::string line = std::string(start).append(kProgramName);
  bool first = true;
  for (const std::string& part : parts) {
    const std::string_view before = first ? " " : separator;
    if (!first && ShownLength(line) + before.size() + ShownLength(part) > kUsageWidth) {
      text.append(line).append("\n");
      line = indent;
      if (continuation == Continuation::CommandAgain) {
        line.append(kProgramName).append(" ");
      } else {
        line.append(kProgramName.size() + 1, ' ');
      }
    } else {
      line.append(before);
    }
    line.append(part);
    first = false;
  }
  return text.append(line).append("\n");
}

}  // namespace

std::string UsageLine() {
  // TRANSLATORS: begins the usage lines of --help; the lines after it are indented by
  // as many characters.
  const std::string head = std::string(_("Usage:")).append(" ");
  const std::string indent(ShownLength(head), ' ');
  std::vector<std::string> summary = WordsOf(Synopsis::Summary, false);
  for (std::string& part : WordsOf(Synopsis::SummaryPart, true)) summary.push_back(std::move(part));
  // The commands that do one thing, then the two that win over everything: a line
  // breaks only between the two groups.
  const std::vector<std::string> alone = {Joined(WordsOf(Synopsis::Command, false), " | "),
                                          Joined(WordsOf(Synopsis::About, false), " | ")};
  return UsageForm(head, WordsOf(Synopsis::Session, true), " ", Continuation::UnderTheOptions) +
         UsageForm(indent, summary, " ", Continuation::UnderTheOptions) +
         UsageForm(indent, alone, " | ", Continuation::CommandAgain);
}

std::string HelpText() {
  std::string text = UsageLine();
  text += _("A full-screen keyboard-typing trainer for school pupils; ESC leaves.\n\n");
  // Every option's help begins in one column, counted in characters shown: at least
  // 26, and two past the widest option as the language names its values.
  std::size_t column = kHelpColumn;
  for (const OptionEntry& entry : kOptions) {
    column = std::max(column, ShownLength("  " + OptionWord(entry)) + 2);
  }
  for (const OptionEntry& entry : kOptions) {
    std::string left = "  " + OptionWord(entry);
    left.append(column - ShownLength(left), ' ');
    text += left + _(entry.help) + "\n";
  }
  text +=
      _("\nKeys may also come from standard input: each byte is one key, and the trainer\n"
        "ends at the end of the input. Settings for every session: the files\n"
        "/etc/klaviatura/klaviatura.conf and ~/.config/klaviatura/klaviatura.conf.\n"
        "See klaviatura(1).\n");
  return text;
}

std::string SettingsText(const CommandLine& line, const std::vector<SettingsFile>& files) {
  std::string text = _("Settings files, each overriding the one before, then the command line:\n");
  for (const SettingsFile& file : files) {
    text += "  " + Shown(file.path);
    if (!file.text && file.fault.empty()) text += _(" (none)");
    text += "\n";
  }
  text += _("In force:\n");
  for (const SettingInForce& setting : line.settings) {
    std::string where;
    switch (setting.source) {
      case SettingSource::Default:
        where = _("default");
        break;
      case SettingSource::File:
        where = setting.place;
        break;
      case SettingSource::CommandLine:
        where = _("command line");
        break;
    }
    text += "  " + setting.name + " = " + setting.value + "  (" + where + ")\n";
  }
  return text;
}

}  // namespace klaviatura
