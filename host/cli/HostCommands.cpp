#include "host/cli/HostCommands.h"

#include <unistd.h>

#include <cstdint>
#include <iostream>

#include "host/cli/DefinitionInput.h"
#include "host/cli/HostText.h"

namespace norvhost {

namespace {

const OptionSpec kCreatorID{"creator-id", "ID", "creator's user id (default: the login name)"};
const OptionSpec kCreatorName{"creator-name", "NAME", "creator's name (default: the creator id)"};
const OptionSpec kXml{"xml", "", "print the library's XML rendering"};
const OptionSpec kJson{"json", "", "print the library's JSON rendering"};
const OptionSpec kJsonTable{"json", "", "print JSON instead of a table"};
const OptionSpec kMaxSize{"max-size", "BYTES",
                          "refuse definitions larger than this (default 1048576)"};

const OptionSpec kForce{"force", "", "store a definition the checks refuse (see above)"};

const char* kCheckHelp =
    "Before storing, each definition is checked for what can never fire or is out\n"
    "of range (an unknown Type or RegularType, Interval 0, a weekly rule without a\n"
    "day, a month day beyond 31, no receiver, a style item out of range, an end\n"
    "before the start, a one-off time that has passed, ...); a refusal names the\n"
    "line, the attribute and its value, and --force stores the definition anyway.\n"
    "Messages are in Chinese where LC_ALL, LC_MESSAGES or LANG start with zh.";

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
       "as --db names), creating the SQLite file. Does nothing when the tables exist.\n"
       "Every other command refuses a SQLite file that does not exist, the default\n"
       "one in the data folder included, so run init first.",
       {},
       0,
       0,
       RunInit},
      {"add",
       "[FILE|-]",
       "store a remind from an XML definition (FILE, or standard input)",
       std::string(kDefinitionHelp) + "\n\n" + kCheckHelp +
           "\n\nPrints the new remind's identifier: the definition's ID when it gives one\n"
           "(as export writes it), a new one otherwise.",
       {kCreatorID, kCreatorName, kMaxSize, kForce},
       0,
       1,
       RunAdd},
      {"import",
       "FOLDER",
       "store every *.xml definition of a folder",
       "Good definitions are stored; each bad one is reported with the reason and\n"
       "the command then exits with 1. Only regular files are read. A progress bar\n"
       "shows on a terminal.\n"
       "A definition without an ID gets one derived from its content, so importing\n"
       "the same files again changes nothing (they count as unchanged). A definition\n"
       "whose remind is stored with other content is refused unless --replace, which\n"
       "updates it and keeps what has fired.\n" +
           std::string(kCheckHelp),
       {kCreatorID,
        kCreatorName,
        kMaxSize,
        kForce,
        {"replace", "", "update stored reminds whose definition changed"}},
       1,
       1,
       RunImport},
      {"export",
       "FOLDER [ID...]",
       "write every remind (or those given) as definition files",
       "Writes <identifier>.xml per remind into FOLDER (created when missing), with\n"
       "its state and firings; `import FOLDER` reads them back to the same reminds.",
       {},
       1,
       SIZE_MAX,
       RunExport},
      {"edit",
       "ID FILE",
       "replace a remind's definition with the one in FILE",
       std::string(kIdentifierHelp) +
           "\nKeeps the identifier, what has fired and the messages already planned; the\n"
           "state too unless FILE gives one. `show ID > FILE` is a good start. A daemon\n"
           "that is running goes on with the old definition until it restarts.\n" +
           kCheckHelp,
       {kMaxSize, kForce},
       2,
       2,
       RunEdit},
      {"list",
       "",
       "list the reminds",
       "Shows the active reminds as a table: when each fires, its next firing\n"
       "(NEXT, \"-\" when it does not fire again within ten years or is inactive) and\n"
       "its instant messages so far: SENT, FAILED, and WAITING for those not yet\n"
       "sent or given up (see history). With --xml/--json: the library's short form\n"
       "with the next firing (NextFiring) and the content added.",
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
       "show what fires on a day (default: today) or over days, and when",
       "Active reminds only, in time order. A range is at most 366 days.",
       {{"date", "YYYY-MM-DD", "the day (default: today)"},
        {"from", "YYYY-MM-DD", "the first day of a range (default: today)"},
        {"to", "YYYY-MM-DD", "the last day of a range (default: the first)"},
        {"days", "N", "N days from --from or today"},
        kJsonTable},
       0,
       0,
       RunDue},
      {"next",
       "ID [N]",
       "list a remind's next N firing times (default 5)",
       std::string(kIdentifierHelp) +
           "\nOne time per line as YYYY-MM-DD HH:MM, from now on, as the daemon would\n"
           "fire them; fewer when the remind runs out. The days are searched one by one\n"
           "for at most ten years ahead. N is at most 1000.",
       {},
       1,
       2,
       RunNext},
      {"history",
       "",
       "show what became of each instant message",
       "One row per instant message and receiver, in time order, with its state:\n"
       "  waiting     not tried yet\n"
       "  being sent  handed to the IM server, no answer yet\n"
       "  sent        delivered (DETAIL: when)\n"
       "  retrying    an attempt failed; another follows (DETAIL: when, and why)\n"
       "  failed      given up once later than run's --catch-up (DETAIL: why)\n"
       "  expired     never sent and never will be: withdrawn when its remind was\n"
       "              made inactive, or still waiting while its remind is gone or\n"
       "              inactive or its time is more than an hour past\n"
       "The library deletes instant messages more than an hour old whenever the\n"
       "daemon starts and at each midnight, so the history reaches back to the\n"
       "hour before the later of those.\n"
       "ATTEMPTS counts the sends tried. Reminds without SendFlag 1 have none.",
       {{"remind", "ID", "only this remind's messages"},
        {"receiver", "ID", "only the messages to this receiver id"},
        {"from", "YYYY-MM-DD", "only messages due on this day or later"},
        {"to", "YYYY-MM-DD", "only messages due on this day or earlier"},
        kJsonTable},
       0,
       0,
       RunHistory},
      {"inbox",
       "RECEIVER",
       "show a receiver's inbox rows",
       "The rows the daemon writes for RECEIVER (a receiver id) when a remind fires,\n"
       "oldest first: identifier, time, whether read, content. Mark one read with\n"
       "`read ID`.",
       {{"unread", "", "only the rows not read yet"}, kJsonTable},
       1,
       1,
       RunInbox},
      {"read",
       "ID",
       "mark an inbox row as read",
       "ID is an inbox row's identifier, or any prefix of one that names a single\n"
       "row (inbox shows the first eight digits).",
       {},
       1,
       1,
       RunRead},
      {"run",
       "",
       "run the daemon that delivers the reminds",
       "Loads the active reminds, plans today's firings (one instant message per\n"
       "receiver, inbox rows, repeat counts) and again after each midnight, and sends\n"
       "every message at its time. Reminds added by other commands are picked up\n"
       "while it runs. A second daemon on the same SQLite file, or with the same data\n"
       "folder, is refused; daemons with data folders of their own share a PostgreSQL\n"
       "database, each planning and sending its share. Stops cleanly on SIGINT or\n"
       "SIGTERM. Logs to standard output.\n"
       "A failed send is retried with growing waits until the message is older than\n"
       "--catch-up; each failed attempt is also logged to the data folder's\n"
       "Remind_SendAMMsgErr_*.log. A refused XMPP login ends it at start (exit code 3).",
       {{"im", "ADDRESS",
         "file:PATH or xmpp://user:password@host[:port][?ca=PATH|?tls=off] (TLS verified "
         "unless tls=off; env NORVREMIND_IM; default: "
         "outbox.jsonl in the data folder)"},
        {"poll", "SECONDS", "how often to look for new or changed reminds (default 5)"},
        {"catch-up", "SECONDS",
         "retry a failed message until it is this late, then mark it failed (default and at "
         "most 3600)"},
        {"retry-after", "SECONDS", "the wait before the first retry; it doubles (default 2)"},
        {"timeout", "SECONDS",
         "give up on a connection or a send without answer after this long (default 5)"},
        {"look-ahead", "SECONDS", "plan the next day this long before midnight (default 3600)"},
        {"until-idle", "", "exit once every planned message has been sent or given up"},
        {"exit-after", "SECONDS", "exit after this many seconds"},
        {"lease", "SECONDS",
         "sharing a PostgreSQL database: how long the others wait for a silent daemon before "
         "taking over its messages (default 30)"}},
       0,
       0,
       RunDaemon},
      {"status",
       "",
       "show the running daemons and how many messages are in each state",
       "Lists the daemons whose lease is live (PostgreSQL only: a SQLite file has one\n"
       "daemon), with their share of the messages sent, and counts the instant\n"
       "messages waiting, being sent, sent, retrying, failed and expired.",
       {},
       0,
       0,
       RunStatus},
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

int Unavailable(const CString& reason) {
  PrintError(Narrow(reason));
  return kExitUnavailable;
}

int OpenExitCode(const HostDatabase& database, OpenResult result, const CString& reason) {
  for (const std::string& notice : database.notices()) PrintError(notice);
  if (result == OpenResult::kOpened) return kExitOk;
  PrintError(Narrow(reason));
  return result == OpenResult::kUnavailable ? kExitUnavailable : kExitFailure;
}

int OpenDatabase(HostDatabase& database) {
  CString reason;
  const OpenResult result = database.Open(reason);
  return OpenExitCode(database, result, reason);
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
