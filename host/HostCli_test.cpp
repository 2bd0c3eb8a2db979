// The command line of norvremind: help, mistakes, missing files and
// unreachable servers, with the exit codes scripts rely on.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <sstream>
#include <tuple>

#include "host/HostTestRun.h"

namespace {

using hosttest::RunResult;

using HostCliTest = hosttest::HostTest;

hosttest::Rows Words(const std::string& text) {
  std::istringstream words(text);
  return {std::istream_iterator<std::string>(words), {}};
}

TEST_F(HostCliTest, HelpMistakesAndMissingDatabasesOrServersSayWhyWithTheirExitCode) {
  const std::string overview = m_host.Run({"--help"}).out;
  std::istringstream commands(
      "init,add,import,export,edit,list,show,state,delete,style add,style list,style show,"
      "style rename,style reorder,style default,style delete,due,next,history,inbox,read,run");
  for (std::string command; std::getline(commands, command, ',');) {
    EXPECT_NE(overview.find("\n  " + command + " "), std::string::npos) << command;
    const RunResult help = m_host.Run(Words(command + " --help"));
    EXPECT_EQ(help.exitCode, 0) << command;
    EXPECT_EQ(help.out.rfind("Usage: norvremind " + command, 0), 0u) << help.out;
    EXPECT_EQ(help.out.find("--db-kind"), std::string::npos) << command;
  }
  const std::string group = m_host.Run({"style", "--help"}).out;
  EXPECT_EQ(group.rfind("Usage: norvremind style COMMAND", 0), 0u) << group;
  EXPECT_NE(group.find("\n  style rename OLD NEW "), std::string::npos) << group;

  // Every command but init refuses a missing database, which init creates once.
  const std::string database = m_host.DataFolder() + "/norvremind.db";
  ASSERT_EQ(std::remove(database.c_str()), 0);
  const std::string definition = hosttest::OneOffDefinition("2030-01-01 09:00:00", "x", {"a"});
  std::istringstream needing(
      "add,import /,list,show 0,state 0 1,delete 0,style add,style list,due,next 0,history,"
      "inbox a,read 0,run");
  for (std::string command; std::getline(needing, command, ',');) {
    const RunResult refused = m_host.Run(Words(command), definition);
    EXPECT_EQ(refused.exitCode, 3) << command;
    EXPECT_EQ(refused.err, "norvremind: cannot open the database " + m_host.DatabaseConnection() +
                               ": the file does not exist; create it with: norvremind init\n");
  }
  const std::string connection = m_host.DatabaseConnection() + "\n";
  EXPECT_EQ(m_host.Run({"init"}).out, "created the tables in " + connection);
  EXPECT_EQ(m_host.Run({"init"}).out, "the tables already exist in " + connection);

  const std::string missing = m_dir.File("missing");
  const std::tuple<std::vector<std::string>, int, std::string> cases[] = {
      {{}, 2, "no command given"},
      {{"frobnicate"}, 2, "unknown command 'frobnicate'"},
      {{"style"}, 2, "'style' needs a subcommand: one of add, list, show, rename, reorder"},
      {{"list", "--bogus"}, 2, "unknown option '--bogus'"},
      {{"show"}, 2, "usage: norvremind show ID"},
      {{"list", "--date", "2026-01-01"}, 2, "option '--date' does not apply to 'list'"},
      {{"list", "--xml", "--json"}, 2, "give --xml or --json, not both"},
      {{"state", "abc", "7"}, 2, "STATE is 0 (active) or 1 (inactive), not '7'"},
      {{"due", "--date", "2026-02-30"}, 2, "--date needs a day as YYYY-MM-DD"},
      {{"due", "--date"}, 2, "option '--date' needs a value (YYYY-MM-DD)"},
      {{"due", "--from", "2026-01-02", "--to", "2026-01-01"}, 2, "--to is before --from"},
      {{"due", "--date", "2026-01-01", "--days", "2"}, 2, "give --date or a range"},
      {{"next", "abc", "0"}, 2, "N needs a number from 1 to 1000, not '0'"},
      {{"read", "0'--"}, 1, "no inbox row with the identifier '0'--'"},
      {{"run", "--poll", "0"}, 2, "--poll needs a number of seconds above 0"},
      {{"run", "--catch-up", "3601"}, 2, "--catch-up is at most 3600 seconds"},
      {{"run", "--im", "xmpp://a:b@example.org:99999"}, 2, "bad port '99999'"},
      {{"add", missing}, 1, "cannot read " + missing + ": No such file or directory"},
      {{"add", m_dir.path()}, 1, "cannot read " + m_dir.path() + ": Is a directory"},
      {{"import", missing}, 1, "cannot read the folder " + missing},
      {{"show", "0"}, 1, "no remind with the identifier '0'"},
      // Port 1 on the loopback interface refuses connections at once.
      {{"list", "--db", "postgresql://norv:secret@127.0.0.1:1/norv"},
       3,
       "cannot open the database postgresql://norv:***@127.0.0.1:1/norv"},
      {{"list", "--db", missing},
       3,
       "cannot open the database sqlite:" + missing +
           ": the file does not exist; create it with: norvremind init --db " + missing},
      // No password shows in the texts that cannot redact it.
      {{"list", "--db", "postgresq://norv:typo-secret@127.0.0.1:1/norv"},
       2,
       "unknown database scheme 'postgresq'"},
      {{"list", "--db", "postgresql:host=127.0.0.1 password=kv secret"},
       2,
       "the PostgreSQL connection text is malformed"},
      {{"run", "--im", "ftp://u:ftp-secret@example.org"}, 2, "unknown IM address scheme 'ftp'"},
      {{"run", "--im", "xmpp://sender:pw-secret@example.org?tls=off"},
       2,
       "tls=off would send the password readable to example.org"},
      {{"run", "--im", "file:" + missing + "/outbox.jsonl"},
       3,
       "the folder of the outbox " + missing + " does not exist"},
      {{"run", "--im", "xmpp://sender:pw-secret@127.0.0.1:1"},
       3,
       "cannot reach the XMPP server 127.0.0.1:1"},
  };
  for (const auto& [args, exitCode, message] : cases) {
    const RunResult result = m_host.Run(args);
    EXPECT_EQ(result.exitCode, exitCode) << message;
    EXPECT_EQ(result.err.rfind("norvremind: " + message, 0), 0u) << result.err;
    EXPECT_EQ(result.err.find("secret"), std::string::npos) << result.err;
  }
  // The variable is read the same way.
  m_host.Set("NORVREMIND_DB", "postgresql://norv:env@secret@127.0.0.1:1/norv");
  const RunResult fromVariable = m_host.Run({"list"});
  EXPECT_EQ(fromVariable.exitCode, 3) << fromVariable.err;
  EXPECT_EQ(fromVariable.err.find("secret"), std::string::npos) << fromVariable.err;
  m_host.Set("NORVREMIND_NOW", "2026-02-30 12:00:00");
  const RunResult badClock = m_host.Run({"list"});
  EXPECT_EQ(badClock.exitCode, 2);
  EXPECT_EQ(badClock.err,
            "norvremind: NORVREMIND_NOW is '2026-02-30 12:00:00', not a time as "
            "YYYY-MM-DD HH:MM:SS\n");
}

// One send that succeeds for two receivers and one that keeps failing,
// then what history, list, inbox and read make of them.
TEST_F(HostCliTest, HistoryInboxAndReadAfterSendsThatSucceedAndFail) {
  using hosttest::JsonField;
  m_host.Add(hosttest::OneOffDefinition(hosttest::LocalTime(1), "Fine", {"alice", "bob"}));
  hosttest::RunUntilIdle(m_host);
  const std::string at = hosttest::LocalTime(1);
  const std::string failing = m_host.Add(hosttest::OneOffDefinition(at, "Fails", {"alice"}));
  hosttest::RunUntilIdle(m_host,
                         {"--im", "file:/dev/full", "--catch-up", "1", "--retry-after", "1"});
  // The manager's own send-error log goes to the data folder.
  EXPECT_FALSE(hosttest::FileLines(m_host.DataFolder() + "/Remind_SendAMMsgErr_" +
                                   hosttest::LocalTime(0, "%Y%m%d") + ".log")
                   .empty());

  // "receiver state content", or with the reason where there is one.
  const auto history = [this](std::vector<std::string> filter) {
    filter.insert(filter.begin(), {"history", "--json"});
    const std::string json = m_host.Run(filter).out;
    hosttest::Rows rows;
    for (size_t at = json.find("{ \"Message"); at != std::string::npos;
         at = json.find("{ \"Message", at + 1)) {
      const std::string entry = json.substr(at, json.find(" }", at) - at);
      rows.push_back(JsonField(entry, "Receiver") + " " + JsonField(entry, "State") + " " +
                     JsonField(entry, "Content") + " " + JsonField(entry, "Reason"));
    }
    return rows;
  };
  const std::string reason =
      "the message file cannot be written: /dev/full: No space left on device";
  const std::pair<std::vector<std::string>, hosttest::Rows> cases[] = {
      {{}, {"alice sent Fine ", "bob sent Fine ", "alice failed Fails " + reason}},
      {{"--receiver", "bob"}, {"bob sent Fine "}},
      {{"--remind", failing.substr(0, 8), "--from", at.substr(0, 10), "--to", at.substr(0, 10)},
       {"alice failed Fails " + reason}},
  };
  for (const auto& [filter, expected] : cases) EXPECT_EQ(history(filter), expected);
  const std::string table = m_host.Run({"list", "--all"}).out;
  EXPECT_NE(table.find("  -     2     0       0\n"), std::string::npos) << table;
  EXPECT_NE(table.find("  -     0     1       0\n"), std::string::npos) << table;

  // Planned and not sent yet, then withdrawn.
  const std::string later =
      m_host.Add(hosttest::OneOffDefinition(hosttest::LocalTime(3600), "Later", {"carol"}));
  m_host.Run({"run", "--exit-after", "1"});
  EXPECT_EQ(history({"--receiver", "carol"}), hosttest::Rows{"carol waiting Later "});
  m_host.Run({"state", later, "1"});
  EXPECT_EQ(history({"--receiver", "carol"}), hosttest::Rows{"carol expired Later "});

  const std::string inbox = m_host.Run({"inbox", "alice", "--json"}).out;
  ASSERT_EQ(hosttest::CountOf(inbox, "\"Read\": false"), 2u) << inbox;
  const std::string row = JsonField(inbox, "ID").substr(1, 36);
  EXPECT_EQ(m_host.Run({"read", row.substr(0, 8)}).out, "inbox row " + row + " marked as read\n");
  EXPECT_EQ(m_host.Run({"read", "{" + row + "}"}).out, "inbox row " + row + " was already read\n");
  const std::string unread = m_host.Run({"inbox", "alice", "--unread"}).out;
  EXPECT_EQ(hosttest::CountOf(unread, "\n"), 3u) << unread;  // the header, its rule and one row
  EXPECT_EQ(hosttest::CountOf(unread, "  no    Fails\n"), 1u) << unread;
}

}  // namespace
