#include "host/cli/HostCommands.h"

#include <unistd.h>

#include <iostream>

#include "host/cli/DefinitionInput.h"
#include "host/cli/HostText.h"

namespace norvhost {

namespace {

const OptionSpec kCreatorID{"creator-id", "ID", "creator's user id (default: the login name)"};
const OptionSpec kCreatorName{"creator-name", "NAME", "creator's name (default: the creator id)"};
const OptionSpec kXml{"xml", "", "print the library's XML rendering"};
const OptionSpec kJson{"json", "", "print the library's JSON rendering"};
const OptionSpec kMaxSize{"max-size", "BYTES",
                          "refuse definitions larger than this (default 1048576)"};

const char* kDefinitionHelp =
    "A definition is one XML element, for example:\n"
    "  <Remind Type='1' SendFlag='1'>\n"
    "    <Content>Stand-up</Content>\n"
    "    <Repeat RemindTime='09:30' RegularType='0' RegularValue='1' Interval='1'\n"
    "            RegularRange='0' DTStart='2026-01-01' />\n"
    "    <ReceiverList><Receiver ID='alice' Name='Alice' /></ReceiverList>\n"
    "  </Remind>\n"
    "Type 0 is a one-off remind (RemindTime='YYYY-MM-DD HH:MM:SS'), 1 a periodic one\n"
    "(a Repeat child), 2 a custom-style one (InvalidDate and a RemindStyleDef child\n"
    "holding Item elements with Day and Time). SendFlag 1 has `run` deliver it as\n"
    "instant messages; without it the daemon only writes inbox rows. See the files\n"
    "in examples/.";

const char* kIdentifierHelp =
    "ID is a remind identifier, with or without braces, or any prefix of one that\n"
    "names a single remind (list shows the first eight digits).";

std::vector<CommandSpec> BuildCommands() {
  return {
      {"init",
       "",
       "create the tables in the database",
       "Applies the table definitions compiled into the program (SQLite or PostgreSQL,\n"
       "as --db names). Does nothing when the tables exist. The embedded SQLite\n"
       "database is created on first use anyway; a server database needs init.",
       {},
       0,
       0,
       RunInit},
      {"add",
       "[FILE|-]",
       "store a remind from an XML definition (FILE, or standard input)",
       std::string(kDefinitionHelp) + "\n\nPrints the new remind's identifier.",
       {kCreatorID, kCreatorName, kMaxSize},
       0,
       1,
       RunAdd},
      {"import",
       "FOLDER",
       "store every *.xml definition of a folder",
       "Good definitions are stored; each bad one is reported with the reason and\n"
       "the command then exits with 1. Only regular files are read. A progress bar\n"
       "shows on a terminal.",
       {kCreatorID, kCreatorName, kMaxSize},
       1,
       1,
       RunImport},
      {"list",
       "",
       "list the reminds",
       "Shows the active reminds as a table, or with --xml/--json as the library\n"
       "renders its short form.",
       {{"all", "", "include inactive reminds"}, kXml, kJson},
       0,
       0,
       RunList},
      {"show", "ID", "show one remind as XML (or --json)", kIdentifierHelp, {kJson}, 1, 1, RunShow},
      {"state",
       "ID STATE",
       "set a remind's state: 0 active, 1 inactive",
       std::string(kIdentifierHelp) +
           "\nMaking a remind inactive also withdraws its instant messages that are\n"
           "still waiting to be sent.",
       {},
       2,
       2,
       RunState},
      {"delete",
       "ID",
       "delete a remind with everything stored for it",
       kIdentifierHelp,
       {},
       1,
       1,
       RunDelete},
      {"style add",
       "[FILE|-]",
       "store a remind style from a style element",
       "A style element, for example:\n"
       "  <Style Order='1'><Name>Exam</Name>\n"
       "    <Def>&lt;Def&gt;&lt;Item Day='7' Time='09:00' /&gt;&lt;/Def&gt;</Def></Style>\n"
       "Without Order the style goes last.",
       {kCreatorID, kCreatorName, kMaxSize, {"default", "", "make it the default style"}},
       0,
       1,
       RunStyleAdd},
      {"style list",
       "",
       "list the styles in display order",
       "A table, or with --xml/--json the library's style list.",
       {kXml, kJson},
       0,
       0,
       RunStyleList},
      {"style show", "NAME", "show one style as XML (or --json)", "", {kJson}, 1, 1, RunStyleShow},
      {"style rename",
       "OLD NEW",
       "rename a style",
       "Names are unique without regard to case.",
       {},
       2,
       2,
       RunStyleRename},
      {"style reorder",
       "NAME ORDER",
       "give a style another display order number",
       "",
       {},
       2,
       2,
       RunStyleReorder},
      {"style default", "NAME", "make a style the default style", "", {}, 1, 1, RunStyleDefault},
      {"style delete", "NAME", "delete a style", "", {}, 1, 1, RunStyleDelete},
      {"due",
       "",
       "show what fires on a day (default: today) and when",
       "Active reminds only, in time order.",
       {{"date", "YYYY-MM-DD", "the day (default: today)"},
        {"json", "", "print JSON instead of a table"}},
       0,
       0,
       RunDue},
      {"run",
       "",
       "run the daemon that delivers the reminds",
       "Loads the active reminds, plans today's firings (one instant message per\n"
       "receiver, inbox rows, repeat counts) and again after each midnight, and sends\n"
       "every message at its time. Reminds added by other commands are picked up\n"
       "while it runs; a second daemon on the same database is refused. Stops cleanly\n"
       "on SIGINT or SIGTERM. Logs to standard output.\n"
       "A failed send is retried with growing waits until the message is older than\n"
       "--catch-up; each failed attempt is also logged to the data folder's\n"
       "Remind_SendAMMsgErr_*.log. A refused XMPP login ends it at start (exit code 3).",
       {{"im", "ADDRESS",
         "file:PATH or xmpp://user:password@host[:port][?ca=PATH|?tls=off] (TLS verified "
         "unless tls=off; env NORVREMIND_IM; default: "
         "outbox.jsonl in the data folder)"},
        {"poll", "SECONDS", "how often to look for new or changed reminds (default 5)"},
        {"catch-up", "SECONDS",
         "retry a failed message until it is this late, then mark it failed (default 3600)"},
        {"retry-after", "SECONDS", "the wait before the first retry; it doubles (default 2)"},
        {"timeout", "SECONDS",
         "give up on a connection or a send without answer after this long (default 5)"},
        {"look-ahead", "SECONDS", "plan the next day this long before midnight (default 3600)"},
        {"until-idle", "", "exit once every planned message has been sent or given up"},
        {"exit-after", "SECONDS", "exit after this many seconds"}},
       0,
       0,
       RunDaemon},
  };
}

}  // namespace

bool ReadInputText(const Invocation& invocation, std::string& text, std::string& source,
                   CString& reason) {
  const std::string path = invocation.args.empty() ? "-" : invocation.args[0];
  source = path == "-" ? "standard input" : path;
  if (path == "-" && isatty(STDIN_FILENO) == 1) {
    std::cerr << "norvremind: reading the element from standard input; end it with Ctrl-D\n";
  }
  std::string error;
  if (ReadDefinition(path, LimitsOf(invocation, false), text, error)) return true;
  reason = Widen(error);
  return false;
}

int Failure(const std::string& what, const CString& reason) {
  return Failure(Widen(what) + L": " + reason);
}

int Failure(const CString& reason) {
  PrintError(Narrow(reason));
  return kExitFailure;
}

void RequireOneFormat(const Invocation& invocation) {
  if (invocation.Has("xml") && invocation.Has("json")) {
    throw UsageError("give --xml or --json, not both");
  }
}

const std::vector<CommandSpec>& Commands() {
  static const std::vector<CommandSpec> commands = BuildCommands();
  return commands;
}

}  // namespace norvhost
