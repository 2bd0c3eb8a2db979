// Passwords kept out of sight and files kept from other users.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "core/base/CNorvCommFun.h"
#include "core/db/CNorvDBFun.h"
#include "core/db/CSession.h"
#include "host/HostTestRun.h"
#include "host/cli/HostSettings.h"

namespace {

using norvhost::ConnectionText;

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
