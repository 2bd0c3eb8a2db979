// Faults injected while the daemon delivers, with the messages counted
// where they arrive. Each case prints what was sent, lost and duplicated.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <thread>

#include "NorvTestXmpp.h"
#include "core/db/CNorvDBFun.h"
#include "core/db/CSession.h"
#include "host/HostTestRun.h"

namespace {

using hosttest::BackgroundHost;
using hosttest::LocalTime;
using hosttest::OneOffDefinition;
using hosttest::Rows;
using norvtest::ExpectDelivered;
using Texts = std::multiset<std::string>;
using std::chrono::seconds;

constexpr const char* kReceivers[] = {"ann", "ben"};

class DeliveryFaultTest : public hosttest::HostTest {
 protected:
  // Imports `reminds` one-off reminds at `time` for two receivers each; the
  // "receiver body" pairs expected.
  Texts Burst(int reminds, const std::string& time) {
    const std::string folder = m_dir.File("burst");
    std::filesystem::create_directories(folder);
    Texts expected;
    for (int i = 0; i < reminds; ++i) {
      const std::string body = "Burst " + std::to_string(i);
      hosttest::WriteFile(folder + "/" + std::to_string(i) + ".xml",
                          OneOffDefinition(time, body, {kReceivers[0], kReceivers[1]}));
      for (const char* receiver : kReceivers) expected.insert(receiver + (" " + body));
    }
    EXPECT_EQ(m_host.Run({"import", folder}).exitCode, 0);
    return expected;
  }
};

// Only the check at send time can notice a withdrawn remind under a long
// poll; a database locked at that time delays the sends.
TEST_F(DeliveryFaultTest, WithdrawnRemindsAreNeverSentAndALockedDatabaseLosesNothing) {
  Texts kept = Burst(12, LocalTime(9));
  BackgroundHost daemon(m_host, {"run", "--until-idle", "--poll", "60", "--retry-after", "1"});
  ASSERT_TRUE(daemon.WaitForOutput("planned", seconds(30), 12)) << daemon.Output();
  const Rows reminds = m_host.Query("SELECT CN_G_ID, CN_S_CONTENT FROM NORV_REMIND_DEF", 2);
  CSession other;
  ASSERT_TRUE(other.Open(CString::FromUtf8(m_host.DatabaseConnection())));
  for (size_t i = 0; i < reminds.size() / 2; ++i) {
    const std::string id = reminds[i].substr(0, 36), body = reminds[i].substr(37);
    // Another program may switch a remind off behind the daemon's back.
    if (i % 2 == 0) {
      ASSERT_EQ(m_host.Run({"delete", id}).exitCode, 0);
    } else {
      const std::string off =
          "UPDATE NORV_REMIND_DEF SET CN_N_STATE = 1 WHERE CN_G_ID = '" + id + "'";
      ASSERT_NE(CNorvDBFun::RunSQL(other, CString::FromUtf8(off), nullptr, __FILE__, __LINE__), -1);
    }
    for (const char* receiver : kReceivers) kept.erase(receiver + (" " + body));
  }
  {
    CSession locker;
    ASSERT_TRUE(locker.Open(CString::FromUtf8(m_host.DatabaseConnection())));
    ASSERT_NE(CNorvDBFun::RunSQL(locker, L"BEGIN EXCLUSIVE", nullptr, __FILE__, __LINE__), -1);
    EXPECT_TRUE(daemon.WaitForOutput("the database cannot record it", seconds(30)))
        << daemon.Output();
    CNorvDBFun::RunSQL(locker, L"COMMIT", nullptr, __FILE__, __LINE__);
  }
  EXPECT_EQ(daemon.WaitForExit(seconds(60)), 0) << daemon.Output();
  ExpectDelivered("SQLite locked while sending, 6 of 12 reminds withdrawn before their time", kept,
                  hosttest::Delivered(m_host.Outbox()));
  EXPECT_EQ(hosttest::CountOf(daemon.Output(), "the remind was deleted or made inactive"), 12u);
}

// Within the catch-up window a full disk is retried, and a later run
// delivers; giving up after it is the command line's test.
TEST_F(DeliveryFaultTest, FullOutboxIsRetriedAndDeliveredByTheNextRun) {
  m_host.Add(OneOffDefinition(LocalTime(1), "Disk full", {"ann", "ben"}));
  BackgroundHost daemon(m_host, {"run", "--poll", "1", "--retry-after", "1", "--im",
                                 "file:/dev/full", "--catch-up", "3600"});
  ASSERT_TRUE(daemon.WaitForOutput("failed to send", seconds(30), 4)) << daemon.Output();
  daemon.Signal(SIGTERM);
  EXPECT_EQ(daemon.WaitForExit(seconds(30)), 0) << daemon.Output();
  EXPECT_EQ(m_host.Query("SELECT m.CN_N_STATUS, h.CN_N_STATE, h.CN_N_ATTEMPTS > 1, h.CN_S_REASON "
                         "LIKE '%space%' FROM NORV_REMIND_MSG_AM m JOIN NORV_HOST_DELIVERY h ON "
                         "h.CN_G_MSG_ID = m.CN_G_ID",
                         4),
            (Rows{"0|2|1|1", "0|2|1|1"}))
      << daemon.Output();
  hosttest::RunUntilIdle(m_host);
  ExpectDelivered("outbox on a full disk, delivered by the next run",
                  {"ann Disk full", "ben Disk full"}, hosttest::Delivered(m_host.Outbox()));
}

TEST_F(DeliveryFaultTest, SilentServerTimesOutAndStopStaysPrompt) {
  const norvtest::LoopbackSocket listener(true);  // connections queue; none is ever answered
  Burst(3, LocalTime(4));                         // an import refuses a time already passed
  BackgroundHost daemon(m_host,
                        {"run", "--poll", "1", "--timeout", "1", "--im",
                         "xmpp://sender:secret@127.0.0.1:" + std::to_string(listener.port)});
  EXPECT_TRUE(daemon.WaitForOutput("failed to send", seconds(30))) << daemon.Output();
  const auto stopping = std::chrono::steady_clock::now();
  daemon.Signal(SIGTERM);
  EXPECT_EQ(daemon.WaitForExit(seconds(30)), 0);
  const auto took = std::chrono::steady_clock::now() - stopping;
  std::cout << "[fault] silent XMPP server: sent 0, lost 0, 6 left waiting; stopped in "
            << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms"
            << std::endl;
  // Bounded by one timeout for the login and one for the send in flight.
  EXPECT_LT(took, seconds(5));
  EXPECT_EQ(m_host.Query("SELECT COUNT(*) FROM NORV_REMIND_MSG_AM WHERE CN_N_STATUS = 0"),
            Rows{"6"});
}

TEST_F(DeliveryFaultTest, XmppServerKilledAndRestartedDuringABurstLosesNothing) {
  NORV_REQUIRE_XMPP();
  const norvtest::XmppTestServer server = norvtest::XmppServer();
  const std::string jid = server.receiver + "@" + server.host;
  // One a second, so that some leave before the kill and some during it.
  Texts ids;
  for (int i = 0; i < 8; ++i) {
    const std::string body = "Kill " + std::to_string(i);
    ids.insert("{" + m_host.Add(OneOffDefinition(LocalTime(2 + i), body, {server.receiver})) + "}");
  }
  // A receiver online before the kill, and another after it for what the
  // server kept meanwhile; messages of other cases are not counted.
  auto before = std::make_unique<norvtest::XmppReceiver>(server.host, server.port, jid,
                                                         server.receiverPassword, "");
  ASSERT_TRUE(before->WaitOnline(seconds(10)));
  BackgroundHost daemon(m_host, {"run", "--until-idle", "--poll", "1", "--retry-after", "1",
                                 "--timeout", "2", "--im", server.Url(server.senderPassword)});
  ASSERT_TRUE(daemon.WaitForOutput("sent to", seconds(30))) << daemon.Output();
  pid_t prosody = 0;
  std::ifstream(server.dir + "/prosody.pid") >> prosody;
  ASSERT_GT(prosody, 0);
  kill(prosody, SIGKILL);
  Texts received = before->RemindIds(ids, ids.size(), seconds(1));
  before.reset();
  std::this_thread::sleep_for(seconds(2));
  const std::string restart = server.scripts + "/start-prosody.sh " + server.dir + " " +
                              std::to_string(server.port) + " >/dev/null";
  ASSERT_EQ(std::system(restart.c_str()), 0);
  EXPECT_EQ(daemon.WaitForExit(seconds(90)), 0) << daemon.Output();
  norvtest::XmppReceiver after(server.host, server.port, jid, server.receiverPassword, "");
  ASSERT_TRUE(after.WaitOnline(seconds(10)));
  received.merge(after.RemindIds(ids, ids.size(), seconds(1)));
  // The message in flight at the kill may have been taken unconfirmed.
  ExpectDelivered("XMPP server killed with SIGKILL for 2 s during a burst", ids, received, 1);
}

}  // namespace
