// The command line of norvremind: help, mistakes, missing files and
// unreachable servers, with the exit codes scripts rely on.
#include <gtest/gtest.h>

#include <iterator>
#include <sstream>

#include "host/HostTestRun.h"

namespace {

using hosttest::RunResult;

using HostCliTest = hosttest::HostTest;

TEST_F(HostCliTest, EveryCommandHasHelp) {
  const std::string overview = m_host.Run({"--help"}).out;
  for (const std::string command :
       {"init", "add", "import", "list", "show", "state", "delete", "style add", "style list",
        "style show", "style rename", "style reorder", "style default", "style delete", "due",
        "run"}) {
    EXPECT_NE(overview.find("\n  " + command + " "), std::string::npos) << command;
    std::istringstream words(command + " --help");
    const RunResult help = m_host.Run({std::istream_iterator<std::string>(words), {}});
    EXPECT_EQ(help.exitCode, 0) << command;
    EXPECT_EQ(help.out.rfind("Usage: norvremind " + command, 0), 0u) << help.out;
    EXPECT_EQ(help.out.find("--db-kind"), std::string::npos) << command;
  }
  const std::string group = m_host.Run({"style", "--help"}).out;
  EXPECT_EQ(group.rfind("Usage: norvremind style COMMAND", 0), 0u) << group;
  EXPECT_NE(group.find("\n  style rename OLD NEW "), std::string::npos) << group;
}

TEST_F(HostCliTest, MistakesAndUnreachableServersSayWhyWithTheirExitCode) {
  const std::string missing = m_dir.File("missing");
  const struct {
    std::vector<std::string> args;
    int exitCode;
    std::string message;
  } cases[] = {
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
      {{"run", "--poll", "0"}, 2, "--poll needs a number of seconds above 0"},
      {{"run", "--im", "ftp://example.org"}, 2, "unknown IM address scheme 'ftp'"},
      {{"run", "--im", "xmpp://a:b@example.org:99999"}, 2, "bad port '99999'"},
      {{"add", missing}, 1, "cannot read " + missing + ": No such file or directory"},
      {{"add", m_dir.path()}, 1, "cannot read " + m_dir.path() + ": Is a directory"},
      {{"import", missing}, 1, "cannot read the folder " + missing},
      {{"show", "0"}, 1, "no remind with the identifier '0'"},
      // Port 1 on the loopback interface refuses connections at once.
      {{"list", "--db", "postgresql://norv:secret@127.0.0.1:1/norv"},
       3,
       "cannot open the database postgresql://norv:***@127.0.0.1:1/norv"},
      {{"list", "--db", missing + "/r.db"}, 3, "cannot open the database sqlite:" + missing},
      {{"list", "--db", missing},
       3,
       "cannot open the database sqlite:" + missing +
           ": the file does not exist; create it with: norvremind init --db " + missing},
      {{"list", "--db", "mysql://x/y"}, 2, "unknown database scheme 'mysql'"},
      // No password shows in the texts that cannot redact it; every form
      // of it is redacted as the connection text tests show.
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
  for (const auto& expected : cases) {
    const RunResult result = m_host.Run(expected.args);
    EXPECT_EQ(result.exitCode, expected.exitCode) << expected.message;
    EXPECT_EQ(result.err.rfind("norvremind: " + expected.message, 0), 0u) << result.err;
    EXPECT_EQ(result.err.find("secret"), std::string::npos) << result.err;
  }
  // The variables are read the same way.
  m_host.Set("NORVREMIND_DB", "postgresql://norv:env@secret@127.0.0.1:1/norv");
  m_host.Set("NORVREMIND_IM", "xmpp://sender:env@secret@127.0.0.1:1");
  for (const char* command : {"list", "run"}) {
    const RunResult result = m_host.Run({command});
    EXPECT_EQ(result.exitCode, 3) << result.err;
    EXPECT_EQ(result.err.find("secret"), std::string::npos) << result.err;
  }
  m_host.Set("NORVREMIND_NOW", "2026-02-30 12:00:00");
  const RunResult badClock = m_host.Run({"list"});
  EXPECT_EQ(badClock.exitCode, 2);
  EXPECT_EQ(badClock.err,
            "norvremind: NORVREMIND_NOW is '2026-02-30 12:00:00', not a time as "
            "YYYY-MM-DD HH:MM:SS\n");
}

TEST_F(HostCliTest, InitCreatesTheTablesOnceWithoutTheSourceTree) {
  const std::string other = m_dir.File("elsewhere.db");
  EXPECT_EQ(m_host.Run({"init"}).out,
            "created the tables in " + m_host.DatabaseConnection() + "\n");
  EXPECT_EQ(m_host.Run({"init"}).out,
            "the tables already exist in " + m_host.DatabaseConnection() + "\n");
  EXPECT_EQ(m_host.Run({"init", "--db", other}).out,
            "created the tables in sqlite:" + other + "\n");
}

}  // namespace
