// The command line of norvremind: help, usage errors and unreachable
// servers, with the exit codes scripts rely on.
#include <gtest/gtest.h>

#include <iterator>
#include <sstream>

#include "NorvTestSupport.h"
#include "host/HostTestRun.h"

namespace {

using hosttest::HostEnvironment;
using hosttest::RunResult;

class HostCliTest : public testing::Test {
 protected:
  norvtest::TempDir m_dir;
  HostEnvironment m_host{m_dir.path()};
};

TEST_F(HostCliTest, EveryCommandHasHelp) {
  const RunResult overview = m_host.Run({"--help"});
  EXPECT_EQ(overview.exitCode, 0);
  const std::vector<std::string> commands = {
      "init",         "add",          "import",        "list",          "show",
      "state",        "delete",       "style add",     "style list",    "style show",
      "style rename", "style reorder", "style default", "style delete", "due",
      "run"};
  for (const std::string& command : commands) {
    EXPECT_NE(overview.out.find("  " + command), std::string::npos) << command;
    std::istringstream words(command + " --help");
    const std::vector<std::string> args{std::istream_iterator<std::string>(words),
                                        std::istream_iterator<std::string>()};
    const RunResult help = m_host.Run(args);
    EXPECT_EQ(help.exitCode, 0) << command;
    EXPECT_EQ(help.out.rfind("Usage: norvremind " + command, 0), 0u) << help.out;
  }
  EXPECT_NE(overview.out.find("Exit codes"), std::string::npos);
}

TEST_F(HostCliTest, BadCommandLinesExitWithTwoAndSayWhy) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{}, "no command given"},
      {{"frobnicate"}, "unknown command 'frobnicate'"},
      {{"style"}, "'style' needs a subcommand"},
      {{"list", "--bogus"}, "unknown option '--bogus'"},
      {{"show"}, "usage: norvremind show ID"},
      {{"add", "a.xml", "b.xml"}, "usage: norvremind add"},
      {{"list", "--date", "2026-01-01"}, "does not apply to 'list'"},
      {{"list", "--xml", "--json"}, "not both"},
      {{"state", "abc", "7"}, "STATE is 0 (active) or 1 (inactive)"},
      {{"due", "--date", "2026-02-30"}, "--date needs a day"},
      {{"due", "--date"}, "needs a value"},
      {{"list", "--db-kind", "x"}, "--db-kind needs a whole number"},
      {{"run", "--poll", "0"}, "--poll needs a number of seconds"},
      {{"run", "--im", "ftp://example.org"}, "unknown IM address"},
      {{"run", "--im", "xmpp://example.org"}, "needs an account"},
      {{"run", "--im", "xmpp://a:b@example.org:99999"}, "bad port"},
  };
  for (const auto& [args, message] : cases) {
    const RunResult result = m_host.Run(args);
    EXPECT_EQ(result.exitCode, 2) << message;
    EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
    EXPECT_EQ(result.err.rfind("norvremind: ", 0), 0u) << result.err;
  }
}

TEST_F(HostCliTest, MissingFilesAndFoldersFailWithTheSystemsReason) {
  const RunResult add = m_host.Run({"add", m_dir.File("missing.xml")});
  EXPECT_EQ(add.exitCode, 1);
  EXPECT_NE(add.err.find("cannot read " + m_dir.File("missing.xml") + ": No such file"),
            std::string::npos)
      << add.err;
  const RunResult import = m_host.Run({"import", m_dir.File("nothing-here")});
  EXPECT_EQ(import.exitCode, 1);
  EXPECT_NE(import.err.find("cannot read the folder"), std::string::npos) << import.err;
}

TEST_F(HostCliTest, UnreachableServersExitWithThree) {
  // Port 1 on the loopback interface refuses connections at once.
  const RunResult database =
      m_host.Run({"list", "--db", "postgresql://norv:secret@127.0.0.1:1/norv"});
  EXPECT_EQ(database.exitCode, 3);
  EXPECT_NE(database.err.find("cannot open the database postgresql://norv:***@127.0.0.1:1/norv"),
            std::string::npos)
      << database.err;
  EXPECT_EQ(database.err.find("secret"), std::string::npos);

  const RunResult xmpp = m_host.Run({"run", "--im", "xmpp://sender:pw@127.0.0.1:1"});
  EXPECT_EQ(xmpp.exitCode, 3);
  EXPECT_NE(xmpp.err.find("cannot reach the XMPP server 127.0.0.1:1"), std::string::npos)
      << xmpp.err;

  m_host.Set("NORVREMIND_DB", m_dir.File("no-such-folder") + "/remind.db");
  const RunResult file = m_host.Run({"list"});
  EXPECT_EQ(file.exitCode, 3);
  EXPECT_NE(file.err.find("cannot open the database sqlite:" + m_dir.File("no-such-folder")),
            std::string::npos)
      << file.err;
}

TEST_F(HostCliTest, InitCreatesTheEmbeddedDatabaseOnceWithoutTheSourceTree) {
  const RunResult first = m_host.Run({"init"});
  EXPECT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(first.out, "created the tables in " + m_host.DatabaseConnection() + "\n");
  const RunResult second = m_host.Run({"init"});
  EXPECT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(second.out, "the tables already exist in " + m_host.DatabaseConnection() + "\n");

  const std::string other = m_dir.File("elsewhere.db");
  const RunResult explicitPath = m_host.Run({"init", "--db", other});
  EXPECT_EQ(explicitPath.exitCode, 0) << explicitPath.err;
  EXPECT_EQ(explicitPath.out, "created the tables in sqlite:" + other + "\n");
}

}  // namespace
