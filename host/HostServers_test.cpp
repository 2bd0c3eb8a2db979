// The host against the servers of a deployment: PostgreSQL for the reminds
// and an XMPP server for delivery (tests/postgres, tests/prosody); passwords
// kept out of sight and files kept from other users.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "NorvScratchDatabase.h"
#include "NorvTestXmpp.h"
#include "core/base/CNorvCommFun.h"
#include "core/db/CNorvDBFun.h"
#include "core/db/CSession.h"
#include "host/HostTestRun.h"
#include "host/cli/HostSettings.h"

namespace {

using hosttest::LocalTime;
using hosttest::OneOffDefinition;
using hosttest::Rows;
using hosttest::RunResult;
using norvhost::ConnectionText;

class HostServersTest : public hosttest::HostTest {
 protected:
  // The sending account of the test server, with `password`.
  static std::string XmppAddress(const norvtest::XmppTestServer& server,
                                 const std::string& password) {
    return "xmpp://" + server.sender + ":" + password + "@" + server.host + ":" +
           std::to_string(server.port) + "?ca=" + server.caFile;
  }
};

TEST_F(HostServersTest, PostgresDatabaseIsInitialisedFilledAndServed) {
  NORV_REQUIRE_POSTGRES();
  norvtest::ScratchDatabase scratch(norvtest::Backend::kPostgres);
  CSession session;
  ASSERT_TRUE(scratch.Open(session));
  // Start from an empty database, as an administrator would.
  const CString drop =
      L"DROP TABLE NORV_REMIND_DEF, NORV_REMIND_RECEIVE, NORV_REMIND_REPEAT, NORV_REMIND_MSG, "
      L"NORV_REMIND_MSG_AM, NORV_REMIND_STYLE; DROP SCHEMA norv CASCADE";
  ASSERT_NE(CNorvDBFun::RunSQL(session, drop, nullptr, __FILE__, __LINE__), -1);
  m_host.Set("NORVREMIND_DB", scratch.connection().ToUtf8());
  // Late enough that no imported example fires the same day, whenever the
  // suite runs.
  m_host.Set("NORVREMIND_NOW", "2026-12-07 20:00:00");

  const RunResult missing = m_host.Run({"list"});
  EXPECT_EQ(missing.exitCode, 3);
  EXPECT_NE(missing.err.find(" has no NorvRemindCore tables; create them with: norvremind init"),
            std::string::npos);
  EXPECT_EQ(m_host.Run({"init"}).out.rfind("created the tables in postgresql", 0), 0u);
  ASSERT_EQ(m_host.Run({"import", NORV_EXAMPLES_DIR}).exitCode, 0);
  const std::string id =
      m_host.Add(OneOffDefinition("2026-12-07 20:00:02", "Served by Postgres", {"ivy"}));
  EXPECT_NE(m_host.Run({"due", "--date", "2026-12-31", "--json"})
                .out.find("\"Time\": \"2026-12-31 17:00:00\""),
            std::string::npos);

  hosttest::RunUntilIdle(m_host);
  const Rows lines = hosttest::FileLines(m_host.Outbox());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(hosttest::JsonField(lines[0], "Body"), "Served by Postgres");
  EXPECT_EQ(m_host.Query("SELECT CN_N_STATUS FROM NORV_REMIND_MSG_AM"), Rows{"1"});
  ASSERT_EQ(m_host.Run({"delete", id}).exitCode, 0);
  EXPECT_EQ(m_host.Query("SELECT COUNT(*) FROM NORV_REMIND_MSG_AM"), Rows{"0"});
}

TEST_F(HostServersTest, DaemonDeliversThroughTheXmppServerOnceItsLoginIsAccepted) {
  NORV_REQUIRE_XMPP();
  const norvtest::XmppTestServer server = norvtest::XmppServer();
  const std::string added =
      m_host.Add(OneOffDefinition(LocalTime(2), "Over XMPP", {server.receiver}));
  const std::string id = "{" + added + "}";
  const RunResult refused =
      m_host.Run({"run", "--until-idle", "--im", XmppAddress(server, "not-the-password")});
  EXPECT_EQ(refused.exitCode, 3);
  EXPECT_NE(refused.err.find("refused the account"), std::string::npos) << refused.err;
  EXPECT_EQ(m_host.Query("SELECT COUNT(*) FROM NORV_REMIND_MSG_AM WHERE CN_N_STATUS <> 0"),
            Rows{"0"});

  norvtest::XmppReceiver receiver(server.host, server.port, server.receiver + "@" + server.host,
                                  server.receiverPassword, id);
  ASSERT_TRUE(receiver.WaitOnline(std::chrono::seconds(10)));
  hosttest::RunUntilIdle(m_host, {"--im", XmppAddress(server, server.senderPassword)});
  const auto messages = receiver.WaitForMessages(1, std::chrono::seconds(10));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].body, "Over XMPP");
  EXPECT_EQ(messages[0].extType, "MsgAddIn?RemindMsg");
  EXPECT_EQ(messages[0].attribs,
            (std::vector<std::pair<std::string, std::string>>{{"RemindID", id}}));
  EXPECT_EQ(m_host.Query("SELECT CN_N_STATUS FROM NORV_REMIND_MSG_AM"), Rows{"1"});
}

TEST(ConnectionTextTest, KnowsThePasswordInEveryFormAndShowsItNowhere) {
  const struct {
    std::string text;
    std::string password;
    std::string redacted;
    std::string full;  // as handed on
  } cases[] = {
      {"postgres://norv:a@b:c@db/norv", "a@b:c", "postgresql://norv:***@db/norv",
       "postgresql://norv:a%40b%3Ac@db/norv"},
      {"postgresql://norv@[::1]:5/norv?password=q%20w&sslmode=require", "q w",
       "postgresql://norv:***@[::1]:5/norv?sslmode=require",
       "postgresql://norv:q%20w@[::1]:5/norv?sslmode=require"},
      {"postgresql:host=db password='it\\'s secret' dbname = norv", "it's secret",
       "postgresql:host=db dbname=norv password=***",
       "postgresql:host=db dbname=norv password='it\\'s secret'"},
      {"xmpp://sender:p@ss@chat.example.org:5223?ca=/etc/ca.pem", "p@ss",
       "xmpp://sender:***@chat.example.org:5223?ca=/etc/ca.pem",
       "xmpp://sender:p%40ss@chat.example.org:5223?ca=/etc/ca.pem"},
      {"sqlite:/var/lib/x:y.db", "", "sqlite:/var/lib/x:y.db", "sqlite:/var/lib/x:y.db"},
      {"relative/remind.db", "", "relative/remind.db", "relative/remind.db"},
  };
  for (const auto& expected : cases) {
    const ConnectionText parsed = ConnectionText::Parse(expected.text);
    EXPECT_EQ(parsed.password, expected.password) << expected.text;
    EXPECT_EQ(parsed.Redacted(), expected.redacted) << expected.text;
    EXPECT_EQ(parsed.Full(), expected.full) << expected.text;
    EXPECT_EQ(ConnectionText::Parse(parsed.Full()).password, expected.password) << expected.text;
  }
}

mode_t ModeOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

// Under the usual umask, which leaves new files readable by everyone.
class FileModeTest : public hosttest::HostTest {
 protected:
  void SetUp() override { m_saved = ::umask(022); }
  void TearDown() override { ::umask(m_saved); }
  mode_t m_saved = 0;
};

TEST_F(FileModeTest, EveryCreatedFileIsTheOwnersAlone) {
  m_host.Add(hosttest::OneOffDefinition(hosttest::LocalTime(1), "Private", {"alice"}));
  hosttest::RunUntilIdle(m_host);
  const std::string folder = m_host.DataFolder();
  EXPECT_EQ(ModeOf(folder), 0700u);
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    EXPECT_EQ(ModeOf(entry.path()), 0600u) << entry.path();
  }
  EXPECT_EQ(ModeOf(m_host.Outbox()), 0600u);

  // The library's own files, made in this process.
  const std::string database = m_dir.File("library.db");
  CSession session;
  ASSERT_TRUE(session.Open(CString::FromUtf8("sqlite:" + database)));
  ASSERT_NE(CNorvDBFun::RunSQL(session, L"CREATE TABLE T (X)", nullptr, __FILE__, __LINE__), -1);
  EXPECT_EQ(ModeOf(database), 0600u);
  EXPECT_EQ(ModeOf(database + "-wal"), 0600u);
  const std::string log = m_dir.File("send-errors.log");
  CNorvCommFun::WriteLogFile(CString::FromUtf8(log), L"failed");
  EXPECT_EQ(ModeOf(log), 0600u);

  // A database someone else left readable is used, with a warning.
  ASSERT_EQ(::chmod((folder + "/norvremind.db").c_str(), 0644), 0);
  const hosttest::RunResult listed = m_host.Run({"list"});
  EXPECT_EQ(listed.exitCode, 0);
  EXPECT_NE(listed.err.find("warning: other users can read the database"), std::string::npos)
      << listed.err;
}

}  // namespace
