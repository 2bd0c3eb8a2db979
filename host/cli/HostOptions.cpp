#include "host/cli/HostOptions.h"

#include <cctype>
#include <sstream>

namespace norvhost {

namespace {

const OptionSpec* FindOption(const std::vector<OptionSpec>& options, const std::string& name) {
  for (const OptionSpec& option : options) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

const OptionSpec* FindOption(const CommandSpec* command, const std::string& name) {
  if (const OptionSpec* common = FindOption(CommonOptions(), name)) return common;
  return command != nullptr ? FindOption(command->options, name) : nullptr;
}

// The command named by the leading words: "style add" takes two words.
const CommandSpec* FindCommand(const std::vector<std::string>& words,
                               const std::vector<CommandSpec>& commands, size_t& used) {
  const CommandSpec* best = nullptr;
  for (const CommandSpec& command : commands) {
    std::istringstream parts(command.name);
    std::string part;
    size_t count = 0;
    bool matches = true;
    while (parts >> part) {
      if (count >= words.size() || words[count] != part) {
        matches = false;
        break;
      }
      ++count;
    }
    if (matches && (best == nullptr || count > used)) {
      best = &command;
      used = count;
    }
  }
  return best;
}

std::string UnknownCommandMessage(const std::vector<std::string>& words,
                                  const std::vector<CommandSpec>& commands) {
  std::string subcommands;
  for (const CommandSpec& command : commands) {
    if (command.name.rfind(words[0] + " ", 0) == 0) {
      subcommands += (subcommands.empty() ? "" : ", ") + command.name.substr(words[0].size() + 1);
    }
  }
  if (subcommands.empty()) return "unknown command '" + words[0] + "'; see norvremind --help";
  return (words.size() < 2 ? "'" + words[0] + "' needs a subcommand"
                           : "unknown command '" + words[0] + " " + words[1] + "'") +
         ": one of " + subcommands;
}

// A command line cut into command words and options, before the command
// is known.
struct SplitLine {
  std::vector<std::string> positional;
  std::vector<std::pair<std::string, std::string>> options;
  bool help = false;
  bool version = false;
};

SplitLine SplitWords(const std::vector<std::string>& words,
                     const std::vector<CommandSpec>& commands) {
  // An option takes a value under every command or under none, so words can
  // be split before the command is known.
  std::map<std::string, bool> takesValue;
  for (const OptionSpec& option : CommonOptions())
    takesValue[option.name] = !option.valueName.empty();
  for (const CommandSpec& command : commands) {
    for (const OptionSpec& option : command.options) {
      takesValue[option.name] = !option.valueName.empty();
    }
  }
  SplitLine line;
  bool optionsEnded = false;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    const bool negativeNumber =
        word.size() >= 2 && word[0] == '-' && std::isdigit(static_cast<unsigned char>(word[1]));
    if (optionsEnded || word.size() < 2 || word[0] != '-' || negativeNumber) {
      line.positional.push_back(word);
    } else if (word == "--") {
      optionsEnded = true;
    } else if (word == "-h" || word == "--help") {
      line.help = true;
    } else if (word == "--version") {
      line.version = true;
    } else if (word.rfind("--", 0) != 0) {
      throw UsageError("unknown option '" + word + "'; see norvremind --help");
    } else {
      const size_t equals = word.find('=');
      const std::string name = word.substr(2, equals == std::string::npos ? equals : equals - 2);
      auto known = takesValue.find(name);
      if (known == takesValue.end()) {
        throw UsageError("unknown option '--" + name + "'; see norvremind --help");
      }
      if (!known->second && equals != std::string::npos) {
        throw UsageError("option '--" + name + "' takes no value");
      }
      std::string value = "1";
      if (equals != std::string::npos) {
        value = word.substr(equals + 1);
      } else if (known->second) {
        value = i + 1 < words.size() ? words[++i] : "";
      }
      line.options.emplace_back(name, value);
    }
  }
  return line;
}

// One entry of a help list: the name, then the text from column 28,
// wrapped at 80 columns.
void AppendEntry(std::ostringstream& out, const std::string& name, const std::string& text) {
  constexpr size_t kIndent = 28;
  constexpr size_t kWidth = 80;
  std::string line = name + std::string(name.size() < kIndent ? kIndent - name.size() : 1, ' ');
  const size_t start = line.size();
  std::istringstream words(text);
  std::string word;
  while (words >> word) {
    if (line.size() > start && line.size() + 1 + word.size() > kWidth) {
      out << line << "\n";
      line = std::string(kIndent, ' ');
    } else if (line.size() > start) {
      line += ' ';
    }
    line += word;
  }
  out << line << "\n";
}

void AppendOptions(std::ostringstream& out, const std::vector<OptionSpec>& options) {
  for (const OptionSpec& option : options) {
    if (option.hidden) continue;
    AppendEntry(out,
                "  --" + option.name + (option.valueName.empty() ? "" : " " + option.valueName),
                option.help);
  }
}

}  // namespace

std::string Invocation::Get(const std::string& name, const std::string& fallback) const {
  auto found = options.find(name);
  return found != options.end() ? found->second : fallback;
}

const std::vector<OptionSpec>& CommonOptions() {
  static const std::vector<OptionSpec> options = {
      {"db", "CONNECTION",
       "the database: a SQLite file, sqlite:PATH, postgresql://user:password@host:port/name "
       "or postgresql:key=value ... (env NORVREMIND_DB; default: norvremind.db in the data "
       "folder)"},
      {"db-kind", "N",
       "how statements write times: 1 as to_date(...), any other number as quoted text "
       "(default 1)",
       true},
      {"help", "", "show this help"},
  };
  return options;
}

Invocation ParseCommandLine(const std::vector<std::string>& words,
                            const std::vector<CommandSpec>& commands) {
  Invocation invocation;
  const SplitLine line = SplitWords(words, commands);
  invocation.wantsHelp = line.help;
  invocation.wantsVersion = line.version;
  size_t used = 0;
  if (!line.positional.empty()) {
    invocation.command = FindCommand(line.positional, commands, used);
    if (invocation.command == nullptr && !invocation.wantsHelp) {
      throw UsageError(UnknownCommandMessage(line.positional, commands));
    }
    if (invocation.command == nullptr) invocation.group = line.positional.front();
  }
  if (invocation.wantsHelp || invocation.wantsVersion) return invocation;
  if (invocation.command == nullptr) throw UsageError("no command given; see norvremind --help");
  const CommandSpec& command = *invocation.command;

  for (const auto& [name, value] : line.options) {
    const OptionSpec* option = FindOption(&command, name);
    if (option == nullptr) {
      throw UsageError("option '--" + name + "' does not apply to '" + command.name +
                       "'; see norvremind " + command.name + " --help");
    }
    if (!option->valueName.empty() && value.empty()) {
      throw UsageError("option '--" + name + "' needs a value (" + option->valueName + ")");
    }
    invocation.options[name] = value;
  }
  invocation.args.assign(line.positional.begin() + static_cast<long>(used), line.positional.end());
  if (invocation.args.size() < command.minArgs || invocation.args.size() > command.maxArgs) {
    throw UsageError("usage: norvremind " + command.name +
                     (command.arguments.empty() ? "" : " " + command.arguments) +
                     "; see norvremind " + command.name + " --help");
  }
  return invocation;
}

std::string ProgramHelp(const std::vector<CommandSpec>& commands) {
  std::ostringstream out;
  out << "Usage: norvremind [options] COMMAND [arguments]\n\n"
         "Stores reminds, shows when they fire and delivers them as instant messages.\n"
         "Without --db the reminds live in a SQLite file in the user's data folder\n"
         "($XDG_DATA_HOME/norvremind, or ~/.local/share/norvremind), and `run` delivers\n"
         "to the file outbox.jsonl there.\n\nCommands:\n";
  for (const CommandSpec& command : commands) {
    AppendEntry(out,
                "  " + command.name + (command.arguments.empty() ? "" : " " + command.arguments),
                command.summary);
  }
  out << "\nOptions for every command:\n";
  AppendOptions(out, CommonOptions());
  out << "\nEnvironment:\n";
  AppendEntry(out, "  NORVREMIND_DB", "the database, as --db");
  AppendEntry(out, "  NORVREMIND_IM", "the IM server for run, as --im");
  out << "\nExit codes:\n"
         "  0  success\n"
         "  1  the operation failed (bad definition, unknown remind, failed statement)\n"
         "  2  bad command line\n"
         "  3  the database or the IM server cannot be reached (or has no tables)\n"
         "\nnorvremind COMMAND --help describes one command; --version prints the version.\n";
  return out.str();
}

std::string GroupHelp(const std::string& group, const std::vector<CommandSpec>& commands) {
  std::ostringstream out;
  out << "Usage: norvremind " << group << " COMMAND [arguments]\n\nCommands:\n";
  size_t listed = 0;
  for (const CommandSpec& command : commands) {
    if (command.name.rfind(group + " ", 0) != 0) continue;
    AppendEntry(out,
                "  " + command.name + (command.arguments.empty() ? "" : " " + command.arguments),
                command.summary);
    ++listed;
  }
  if (listed == 0) return ProgramHelp(commands);
  out << "\nnorvremind " << group << " COMMAND --help describes one command.\n";
  return out.str();
}

std::string CommandHelp(const CommandSpec& command) {
  std::ostringstream out;
  out << "Usage: norvremind " << command.name;
  if (!command.options.empty()) out << " [options]";
  if (!command.arguments.empty()) out << " " << command.arguments;
  std::string summary = command.summary;
  summary[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(summary[0])));
  out << "\n\n" << summary << ".\n";
  if (!command.details.empty()) out << "\n" << command.details << "\n";
  if (!command.options.empty()) {
    out << "\nOptions:\n";
    AppendOptions(out, command.options);
  }
  out << "\nOptions for every command:\n";
  AppendOptions(out, CommonOptions());
  out << "\nExit codes: 0 success, 1 failure, 2 bad command line, 3 database or IM server "
         "unreachable.\n";
  return out.str();
}

}  // namespace norvhost
