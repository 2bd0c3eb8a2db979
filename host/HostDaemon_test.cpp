// The daemon (run) end to end on SQLite or PostgreSQL, to the outbox or an
// XMPP server: each remind delivered once, at its time, across restarts and
// stops, each firing stored whole; passwords and files kept from others.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <tuple>

#include "NorvScratchDatabase.h"
#include "NorvTestXmpp.h"
#include "core/base/CNorvCommFun.h"
#include "core/db/CNorvDBFun.h"
#include "core/db/CSession.h"
#include "host/HostTestRun.h"
#include "host/cli/HostCommands.h"
#include "host/cli/HostSettings.h"
#include "host/daemon/DaemonPlanner.h"

namespace {

using hosttest::BackgroundHost;
using hosttest::CountOf;
using hosttest::LocalTime;
using hosttest::OneOffDefinition;
using hosttest::Rows;
using hosttest::RunResult;
using hosttest::RunUntilIdle;
using norvhost::ConnectionText;
using Texts = std::multiset<std::string>;
using std::chrono::seconds;

using HostDaemonTest = hosttest::HostTest;

// Each remind's inbox and instant rows as "inbox/instant".
constexpr const char* kPerRemind =
    "SELECT (SELECT COUNT(*) FROM NORV_REMIND_MSG m WHERE m.CN_G_REMIND_ID = d.CN_G_ID) || '/' || "
    "(SELECT COUNT(*) FROM NORV_REMIND_MSG_AM a WHERE a.CN_G_REMIND_ID = d.CN_G_ID) "
    "FROM NORV_REMIND_DEF d ORDER BY d.CN_S_CONTENT";

// Daily at `time` from 2026-06-02 on, at most `count` times.
std::string Daily(const std::string& content, const std::string& time, int count,
                  const std::string& receivers) {
  return "<Remind Type='1'><Content>" + content + "</Content><Repeat RemindTime='" + time +
         "' RegularType='0' RegularValue='0' Interval='1' RegularRange='1' Num='" +
         std::to_string(count) + "' DTStart='2026-06-02' /><ReceiverList>" + receivers +
         "</ReceiverList></Remind>";
}

// A database from before the host's own tables gets them, once; `kept` stays.
void ExpectHostTablesAddedOnce(const hosttest::HostEnvironment& host, const std::string& kept) {
  for (const char* table : {"DELIVERY", "MEMBER", "CLAIM", "FIRING"})
    host.Query(std::string("DROP TABLE NORV_HOST_") + table);
  const RunResult first = host.Run({"list"});
  EXPECT_NE(first.out.find(kept), std::string::npos) << first.err;
  EXPECT_EQ(CountOf(first.err + host.Run({"list"}).err, "added the host's own tables to "), 1u);
}

mode_t ModeOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

TEST_F(HostDaemonTest, RemindsAreDeliveredOncePerReceiverIfLateToFilesTheOwnersAlone) {
  // The usual umask leaves new files readable by everyone.
  const mode_t saved = ::umask(022);
  m_host.Set("NORVREMIND_NOW", "2026-06-02 12:00:00");
  const std::string time = "2026-06-02 12:00:03";
  m_host.Add(OneOffDefinition(time, "Tea is ready", {"alice", "bob"}));
  // Due while no daemon ran: within the hour they still go, counted once.
  m_host.Add(OneOffDefinition("2026-06-02 11:58:00", "Missed", {"dave"}));
  m_host.Add(Daily("Water", "11:58", 1, "<Receiver ID='erin' /><Receiver ID='finn' />"));
  const std::string first = RunUntilIdle(m_host);
  EXPECT_NE(first.find("planned " + time), std::string::npos);
  // What is planned at start is logged after the line that says so.
  EXPECT_LT(first.find("started on"), first.find("planned")) << first;
  for (const std::string& line : hosttest::FileLines(m_host.Outbox()))
    EXPECT_TRUE(line.find("Tea") == std::string::npos || hosttest::JsonField(line, "Time") >= time);
  const Texts all = {"alice Tea is ready", "bob Tea is ready", "dave Missed", "erin Water",
                     "finn Water"};
  EXPECT_EQ(hosttest::Delivered(m_host.Outbox()), all);
  EXPECT_EQ(m_host.Query("SELECT CN_N_STATUS, CN_T_SEND IS NOT NULL FROM NORV_REMIND_MSG_AM", 2),
            Rows(5, "1|1"));
  EXPECT_EQ(m_host.Query("SELECT CN_S_RECEIVER FROM NORV_REMIND_MSG ORDER BY 1"),
            (Rows{"alice", "bob", "dave", "erin", "finn"}));

  // Under systemd the journal stamps the lines, so they carry no time of their own.
  m_host.Set("JOURNAL_STREAM", "8:12345");
  m_host.Set("NORVREMIND_NOW", "2026-06-02 12:01:00");
  const std::string again = RunUntilIdle(m_host);
  EXPECT_EQ(again.rfind("started on ", 0), 0u) << again;
  EXPECT_EQ(CountOf(again, "sent to"), 0u);
  EXPECT_EQ(hosttest::Delivered(m_host.Outbox()), all);
  // At its limit the remind is made inactive (in the first run or the next).
  EXPECT_EQ(CountOf(first + again, "has run out; now inactive"), 1u) << first << again;
  EXPECT_EQ(m_host.Query("SELECT CN_N_REPEAT_COUNT FROM NORV_REMIND_REPEAT"), Rows{"1"});
  EXPECT_EQ(m_host.Query("SELECT CN_N_STATE FROM NORV_REMIND_DEF"), Rows(3, "1"));

  const std::string folder = m_host.DataFolder();
  EXPECT_EQ(ModeOf(folder), 0700u);
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    EXPECT_EQ(ModeOf(entry.path()), 0600u) << entry.path();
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
  const RunResult listed = m_host.Run({"list"});
  EXPECT_EQ(listed.exitCode, 0);
  EXPECT_NE(listed.err.find("warning: other users can read the database"), std::string::npos)
      << listed.err;
  ::umask(saved);
}

TEST_F(HostDaemonTest, RunningDaemonRefusesASecondPlansAheadTakesNewRemindsWithdrawsOldOnes) {
  m_host.Set("NORVREMIND_NOW", "2026-06-02 12:00:00");
  m_host.Add(Daily("Stand-up", "13:00", 5, "<Receiver ID='ivan' />"));
  BackgroundHost daemon(m_host, {"run", "--poll", "1", "--look-ahead", "86400"});
  ASSERT_TRUE(daemon.WaitForOutput("planned 2026-06-03 13:00:00", seconds(30))) << daemon.Output();
  EXPECT_EQ(m_host.Run({"run"}).err,
            "norvremind: another norvremind run is using " + m_host.DatabaseConnection() + "\n");
  const std::string later = m_host.Add(OneOffDefinition("2026-06-02 12:10:00", "Later", {"gina"}));
  m_host.Add(OneOffDefinition("2026-06-02 12:00:02", "Right now", {"hank"}));
  ASSERT_TRUE(daemon.WaitForOutput("sent to hank", seconds(30))) << daemon.Output();
  ASSERT_TRUE(daemon.WaitForOutput("for gina", seconds(30))) << daemon.Output();
  ASSERT_EQ(m_host.Run({"state", later, "1"}).exitCode, 0);
  ASSERT_TRUE(daemon.WaitForOutput("withdrew", seconds(30))) << daemon.Output();
  daemon.Signal(SIGINT);
  EXPECT_EQ(daemon.WaitForExit(seconds(30)), 0);
  EXPECT_NE(daemon.Output().find("stopping on SIGINT"), std::string::npos) << daemon.Output();
  EXPECT_EQ(hosttest::Delivered(m_host.Outbox()), Texts{"hank Right now"});
  for (const auto& entry : std::filesystem::directory_iterator(m_host.DataFolder()))
    EXPECT_EQ(entry.path().filename().string().find("run-"), std::string::npos) << entry.path();
  // The withdrawn message stays on record as expired, never to be loaded.
  EXPECT_EQ(m_host.Query("SELECT CN_S_RECEIVER, CN_N_STATUS FROM NORV_REMIND_MSG_AM ORDER BY 1", 2),
            (Rows{"gina|3", "hank|1", "ivan|0", "ivan|0"}));
  ExpectHostTablesAddedOnce(m_host, "Stand-up");
}

TEST_F(HostDaemonTest, SigtermWhilePlanningLeavesEveryFiringWholeAndTheRestartDeliversAll) {
  const int reminds = 40;
  const std::string folder = m_dir.File("many");
  std::filesystem::create_directories(folder);
  const std::string time = LocalTime(4);
  std::multiset<std::string> expected;
  for (int i = 0; i < reminds; ++i) {
    const std::string content = "Batch " + std::to_string(i);
    hosttest::WriteFile(folder + "/" + std::to_string(i) + ".xml",
                        OneOffDefinition(time, content, {"r1", "r2", "r3"}));
    for (const char* receiver : {"r1 ", "r2 ", "r3 "}) expected.insert(receiver + content);
  }
  ASSERT_EQ(m_host.Run({"import", folder}).exitCode, 0);
  {
    BackgroundHost daemon(m_host, {"run"});
    ASSERT_TRUE(daemon.WaitForOutput("planned", seconds(30))) << daemon.Output();
    daemon.Signal(SIGTERM);
    EXPECT_EQ(daemon.WaitForExit(seconds(30)), 0);
    const std::string output = daemon.Output();
    EXPECT_EQ(output.rfind("  stopped\n"), output.size() - 10) << output;
    EXPECT_NE(output.find("stopping on SIGTERM"), std::string::npos) << output;
  }
  // Every remind has all three inbox rows and messages, or none.
  for (const std::string& row : m_host.Query(kPerRemind))
    EXPECT_TRUE(row == "0/0" || row == "3/3") << row;
  RunUntilIdle(m_host);
  EXPECT_EQ(hosttest::Delivered(m_host.Outbox()), expected);
  EXPECT_EQ(m_host.Query("SELECT COUNT(*) FROM NORV_REMIND_MSG_AM WHERE CN_N_STATUS = 1"),
            Rows{std::to_string(reminds * 3)});
}

std::string XmppAddress(const norvtest::XmppTestServer& server, const std::string& password) {
  return "xmpp://" + server.sender + ":" + password + "@" + server.host + ":" +
         std::to_string(server.port) + "?ca=" + server.caFile;
}

TEST_F(HostDaemonTest, PostgresDatabaseIsInitialisedFilledAndServed) {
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
  // Late enough that no imported example fires the same day.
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
  EXPECT_EQ(hosttest::Delivered(m_host.Outbox()),
            std::multiset<std::string>{"ivy Served by Postgres"});
  EXPECT_EQ(m_host.Query("SELECT CN_N_STATUS FROM NORV_REMIND_MSG_AM"), Rows{"1"});
  ASSERT_EQ(m_host.Run({"delete", id}).exitCode, 0);
  EXPECT_EQ(m_host.Query("SELECT COUNT(*) FROM NORV_REMIND_MSG_AM"), Rows{"0"});
  ExpectHostTablesAddedOnce(m_host, "Gym at 18:30");
}

TEST_F(HostDaemonTest, DaemonDeliversThroughTheXmppServerOnceItsLoginIsAccepted) {
  NORV_REQUIRE_XMPP();
  const norvtest::XmppTestServer server = norvtest::XmppServer();
  const std::string id =
      "{" + m_host.Add(OneOffDefinition(LocalTime(2), "Over XMPP", {server.receiver})) + "}";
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
  EXPECT_EQ(messages[0].body + " " + messages[0].extType, "Over XMPP MsgAddIn?RemindMsg");
  EXPECT_EQ(messages[0].attribs,
            (std::vector<std::pair<std::string, std::string>>{{"RemindID", id}}));
  EXPECT_EQ(m_host.Query("SELECT CN_N_STATUS FROM NORV_REMIND_MSG_AM"), Rows{"1"});
}

TEST(ConnectionTextTest, KnowsThePasswordInEveryFormAndShowsItNowhere) {
  // "password|redacted|full": the full form is the one handed on.
  const std::pair<std::string, std::string> cases[] = {
      {"postgres://norv:a@b:c@db/norv",
       "a@b:c|postgresql://norv:***@db/norv|postgresql://norv:a%40b%3Ac@db/norv"},
      {"postgresql://norv@[::1]:5/norv?password=q%20w&sslmode=require",
       "q w|postgresql://norv:***@[::1]:5/norv?sslmode=require|"
       "postgresql://norv:q%20w@[::1]:5/norv?sslmode=require"},
      {"postgresql:host=db password='it\\'s secret' dbname = norv",
       "it's secret|postgresql:host=db dbname=norv password=***|"
       "postgresql:host=db dbname=norv password='it\\'s secret'"},
      {"xmpp://sender:p@ss@chat.example.org:5223?ca=/etc/ca.pem",
       "p@ss|xmpp://sender:***@chat.example.org:5223?ca=/etc/ca.pem|"
       "xmpp://sender:p%40ss@chat.example.org:5223?ca=/etc/ca.pem"},
      {"sqlite:/var/lib/x:y.db", "|sqlite:/var/lib/x:y.db|sqlite:/var/lib/x:y.db"},
      {"relative/remind.db", "|relative/remind.db|relative/remind.db"},
  };
  for (const auto& [text, expected] : cases) {
    const ConnectionText parsed = ConnectionText::Parse(text);
    EXPECT_EQ(parsed.password + "|" + parsed.Redacted() + "|" + parsed.Full(), expected) << text;
    EXPECT_EQ(ConnectionText::Parse(parsed.Full()).password, parsed.password) << text;
  }
}

constexpr int kReminds = 7;

// Plans `day` afresh, as a restarted daemon would; the messages handed over.
size_t Plan(const hosttest::HostEnvironment& host, const COleDateTime& day, size_t batch,
            int stopAfterChecks) {
  norvhost::DatabaseSettings settings;
  settings.connection = host.DatabaseConnection();
  settings.sqlitePath = host.DataFolder() + "/norvremind.db";
  settings.isDefault = false;
  norvhost::HostDatabase database(settings);
  CString reason;
  EXPECT_EQ(database.Open(reason), norvhost::OpenResult::kOpened) << reason.ToUtf8();
  CNorvRemindMgr manager;
  std::vector<CNorvBasePtr<CNorvRemind>> reminds;
  EXPECT_EQ(norvhost::LoadReminds(database, true, reminds), 0);
  for (auto& remind : reminds) manager.AddRemind(remind);
  norvhost::SendLedger ledger;
  norvhost::DaemonPlanner planner(database, manager, ledger, batch);
  int checks = 0;
  planner.PlanDay(day, [&] { return ++checks > stopAfterChecks; });
  EXPECT_EQ(manager.RemindAMMsgList.size(), ledger.Pending());
  return ledger.Pending();
}

TEST(DaemonPlannerTest, BatchesStoreWholeFiringsOnceAndABadFiringCostsOnlyItself) {
  // Batch size, checks until the stop (a remind or a firing is one), whether
  // carol is refused, and the messages the first run hands over.
  const std::tuple<size_t, int, bool, size_t> cases[] = {
      {3, 1000, false, 14},
      {kReminds, 1000, false, 14},
      // Stopped after four firings: the batch of three and the fourth stay.
      {3, kReminds + 4, false, 8},
      {1, kReminds + 4, false, 8},
      // One receiver's inbox row refused: its firing is left out, not its batch.
      {3, 1000, true, 12},
  };
  for (const auto& [batch, stopAfterChecks, refuseCarol, firstRun] : cases) {
    SCOPED_TRACE(testing::Message() << batch << " " << stopAfterChecks);
    norvtest::TempDir dir;
    hosttest::HostEnvironment host(dir.path());
    const std::string time = LocalTime(7200);
    COleDateTime day;
    day.ParseDateTime(CString::FromUtf8(time.substr(0, 10)), VAR_DATEVALUEONLY);
    for (int i = 0; i < kReminds; ++i) {
      const std::string name = std::to_string(i);
      hosttest::WriteFile(dir.File(name + ".xml"),
                          OneOffDefinition(time, "r" + name, {i == 3 ? "carol" : "x" + name, "y"}));
    }
    ASSERT_EQ(host.Run({"import", dir.path()}).exitCode, 0);
    if (refuseCarol)
      host.Query(
          "CREATE TRIGGER refuse BEFORE INSERT ON NORV_REMIND_MSG WHEN NEW.CN_S_RECEIVER "
          "= 'carol' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_EQ(Plan(host, day, batch, stopAfterChecks), firstRun);
    for (const std::string& rows : host.Query(kPerRemind))
      EXPECT_TRUE(rows == "0/0" || rows == "2/2") << rows;
    EXPECT_EQ(Plan(host, day, batch, 1000), refuseCarol ? 0 : 2 * kReminds - firstRun);
    Rows whole(kReminds, "2/2");
    if (refuseCarol) whole[3] = "0/0";
    EXPECT_EQ(host.Query(kPerRemind), whole);
  }
}

}  // namespace
