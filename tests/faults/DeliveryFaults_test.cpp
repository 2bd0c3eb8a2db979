// Faults injected while the daemon delivers, with the messages counted
// where they arrive. Each case prints what was sent, lost and duplicated.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "NorvTestXmpp.h"
#include "core/db/CNorvDBFun.h"
#include "core/db/CSession.h"
#include "host/HostTestRun.h"

namespace {

using hosttest::BackgroundHost;
using hosttest::CountOf;
using hosttest::FileLines;
using hosttest::JsonField;
using hosttest::LocalTime;
using hosttest::OneOffDefinition;
using hosttest::Rows;
using hosttest::RunUntilIdle;
using std::chrono::seconds;

constexpr const char* kReceivers[] = {"ann", "ben"};

struct Tally {
  size_t sent = 0;
  size_t lost = 0;
  size_t duplicated = 0;
};

class DeliveryFaultTest : public hosttest::HostTest {
 protected:
  // Imports `reminds` one-off reminds at `time` for two receivers each,
  // with bodies of about `bodyBytes`; the "receiver body" pairs expected.
  std::multiset<std::string> Burst(int reminds, const std::string& time, size_t bodyBytes = 0) {
    const std::string folder = m_dir.File("burst");
    std::filesystem::create_directories(folder);
    std::multiset<std::string> expected;
    for (int i = 0; i < reminds; ++i) {
      const std::string body = "Burst " + std::to_string(i) + std::string(bodyBytes, 'x');
      hosttest::WriteFile(folder + "/" + std::to_string(i) + ".xml",
                          OneOffDefinition(time, body, {kReceivers[0], kReceivers[1]}));
      for (const char* receiver : kReceivers) expected.insert(receiver + (" " + body));
    }
    EXPECT_EQ(m_host.Run({"import", folder}).exitCode, 0);
    std::filesystem::remove_all(folder);
    return expected;
  }

  // Counts the outbox against `expected` and prints the counts; every line
  // must be whole.
  Tally Count(const std::string& fault, const std::multiset<std::string>& expected) {
    std::multiset<std::string> delivered;
    for (const std::string& line : FileLines(m_host.Outbox())) {
      EXPECT_EQ(line.back(), '}') << "torn line: " << line.substr(0, 80);
      delivered.insert(JsonField(line, "Receiver") + " " + JsonField(line, "Body"));
    }
    Tally tally;
    tally.sent = delivered.size();
    for (const std::string& one : std::set<std::string>(expected.begin(), expected.end())) {
      const size_t got = delivered.count(one);
      if (got == 0) ++tally.lost;
      if (got > 1) tally.duplicated += got - 1;
    }
    std::cout << "[fault] " << fault << ": expected " << expected.size() << ", sent " << tally.sent
              << ", lost " << tally.lost << ", duplicated " << tally.duplicated << std::endl;
    return tally;
  }

  Rows Waiting() {
    return m_host.Query("SELECT COUNT(*) FROM NORV_REMIND_MSG_AM WHERE CN_N_STATUS = 0");
  }
};

TEST_F(DeliveryFaultTest, SqliteLockedByAnotherProcessDelaysButLosesNothing) {
  const auto expected = Burst(10, LocalTime(4));
  BackgroundHost daemon(m_host, {"run", "--until-idle", "--poll", "1", "--retry-after", "1"});
  ASSERT_TRUE(daemon.WaitForOutput("planned", seconds(30), 10)) << daemon.Output();
  {
    CSession locker;
    ASSERT_TRUE(locker.Open(CString::FromUtf8(m_host.DatabaseConnection())));
    ASSERT_NE(CNorvDBFun::RunSQL(locker, L"BEGIN EXCLUSIVE", nullptr, __FILE__, __LINE__), -1);
    EXPECT_TRUE(daemon.WaitForOutput("the database cannot record it", seconds(30)))
        << daemon.Output();
    CNorvDBFun::RunSQL(locker, L"COMMIT", nullptr, __FILE__, __LINE__);
  }
  EXPECT_EQ(daemon.WaitForExit(seconds(60)), 0) << daemon.Output();
  const Tally tally = Count("SQLite locked by another process while sending", expected);
  EXPECT_EQ(tally.lost, 0u);
  EXPECT_EQ(tally.duplicated, 0u);
}

TEST_F(DeliveryFaultTest, FullOutboxIsRetriedThenGivenUpWithItsReason) {
  struct Case {
    const char* catchUp;
    bool untilIdle;
  };
  // A long window keeps retrying, and a later run delivers; a short one
  // gives up and records why.
  for (const Case& each : {Case{"3600", false}, Case{"1", true}}) {
    SCOPED_TRACE(each.catchUp);
    const std::string home = m_dir.File(std::string("full-") + each.catchUp);
    std::filesystem::create_directories(home);
    hosttest::HostEnvironment host(home);
    host.Add(OneOffDefinition(LocalTime(1), "Disk full", {kReceivers[0], kReceivers[1]}));
    std::vector<std::string> args = {"run",  "--poll",         "1",          "--retry-after", "1",
                                     "--im", "file:/dev/full", "--catch-up", each.catchUp};
    if (each.untilIdle) args.push_back("--until-idle");
    BackgroundHost daemon(host, args);
    ASSERT_TRUE(daemon.WaitForOutput("failed to send", seconds(30), 4)) << daemon.Output();
    if (!each.untilIdle) daemon.Signal(SIGTERM);
    EXPECT_EQ(daemon.WaitForExit(seconds(30)), 0) << daemon.Output();
    const Rows outcome = host.Query(
        "SELECT m.CN_N_STATUS, h.CN_N_STATE, h.CN_N_ATTEMPTS > 1, h.CN_S_REASON LIKE '%space%' "
        "FROM NORV_REMIND_MSG_AM m JOIN NORV_HOST_DELIVERY h ON h.CN_G_MSG_ID = m.CN_G_ID",
        4);
    EXPECT_EQ(outcome, each.untilIdle ? (Rows{"2|4|1|1", "2|4|1|1"}) : (Rows{"0|2|1|1", "0|2|1|1"}))
        << daemon.Output();
    if (each.untilIdle) continue;
    RunUntilIdle(host);
    std::cout << "[fault] outbox on a full disk: " << FileLines(host.Outbox()).size()
              << " of 2 delivered by the next run, 0 lost" << std::endl;
    EXPECT_EQ(FileLines(host.Outbox()).size(), 2u);
  }
}

TEST_F(DeliveryFaultTest, SilentServerTimesOutAndStopStaysPrompt) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 16), 0);  // connections queue; none is ever answered
  socklen_t length = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  const std::string port = std::to_string(ntohs(address.sin_port));
  Burst(3, LocalTime(1));
  BackgroundHost daemon(m_host, {"run", "--poll", "1", "--timeout", "1", "--im",
                                 "xmpp://sender:secret@127.0.0.1:" + port});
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
  EXPECT_EQ(Waiting(), Rows{"6"});
  close(listener);
}

TEST_F(DeliveryFaultTest, RemindDeletedOrDeactivatedJustBeforeItsTimeIsNeverSent) {
  const auto expected = Burst(12, LocalTime(4));
  // A long poll: only the check at send time can notice.
  BackgroundHost daemon(m_host, {"run", "--until-idle", "--poll", "60"});
  ASSERT_TRUE(daemon.WaitForOutput("planned", seconds(30), 12)) << daemon.Output();
  std::multiset<std::string> kept = expected;
  const Rows reminds = m_host.Query("SELECT CN_G_ID, CN_S_CONTENT FROM NORV_REMIND_DEF", 2);
  for (size_t i = 0; i < reminds.size() / 2; ++i) {
    const std::string id = reminds[i].substr(0, reminds[i].find('|'));
    const std::string body = reminds[i].substr(id.size() + 1);
    const std::vector<std::string> change = i % 2 == 0 ? std::vector<std::string>{"delete", id}
                                                       : std::vector<std::string>{"state", id, "1"};
    ASSERT_EQ(m_host.Run(change).exitCode, 0);
    for (const char* receiver : kReceivers) kept.erase(receiver + (" " + body));
  }
  EXPECT_EQ(daemon.WaitForExit(seconds(60)), 0) << daemon.Output();
  const Tally tally = Count("6 of 12 reminds deleted or deactivated 2 s before their time", kept);
  EXPECT_EQ(tally.sent, kept.size());
  EXPECT_EQ(tally.lost, 0u);
  EXPECT_EQ(CountOf(daemon.Output(), "the remind was deleted or made inactive"), 12u);
}

TEST_F(DeliveryFaultTest, XmppServerKilledAndRestartedDuringABurstLosesNothing) {
  NORV_REQUIRE_XMPP();
  const norvtest::XmppTestServer server = norvtest::XmppServer();
  const std::string jid = server.receiver + "@" + server.host;
  constexpr int kReminds = 8;
  // One a second, so that some leave before the kill and some during it.
  std::vector<std::string> ids;
  for (int i = 0; i < kReminds; ++i) {
    ids.push_back("{" +
                  m_host.Add(OneOffDefinition(LocalTime(2 + i), "Kill " + std::to_string(i),
                                              {server.receiver})) +
                  "}");
  }
  // A receiver online before the kill, and another after it for what the
  // server kept meanwhile; messages of other cases are not counted.
  std::map<std::string, size_t> received;
  for (const std::string& id : ids) received[id] = 0;
  auto collect = [&](norvtest::XmppReceiver& receiver) {
    for (const auto& message : receiver.WaitForMessages(kReminds, seconds(1))) {
      for (const auto& [name, value] : message.attribs) {
        if (name == "RemindID" && received.count(value) != 0) ++received[value];
      }
    }
  };
  auto before = std::make_unique<norvtest::XmppReceiver>(server.host, server.port, jid,
                                                         server.receiverPassword, "");
  ASSERT_TRUE(before->WaitOnline(seconds(10)));
  BackgroundHost daemon(
      m_host, {"run", "--until-idle", "--poll", "1", "--retry-after", "1", "--timeout", "2", "--im",
               "xmpp://" + server.sender + ":" + server.senderPassword + "@" + server.host + ":" +
                   std::to_string(server.port) + "?ca=" + server.caFile});
  ASSERT_TRUE(daemon.WaitForOutput("sent to", seconds(30))) << daemon.Output();
  std::ifstream pidFile(server.dir + "/prosody.pid");
  pid_t prosody = 0;
  pidFile >> prosody;
  ASSERT_GT(prosody, 0);
  kill(prosody, SIGKILL);
  collect(*before);
  before.reset();
  std::this_thread::sleep_for(seconds(2));
  const std::string restart = server.scripts + "/start-prosody.sh " + server.dir + " " +
                              std::to_string(server.port) + " >/dev/null";
  ASSERT_EQ(std::system(restart.c_str()), 0);
  EXPECT_EQ(daemon.WaitForExit(seconds(90)), 0) << daemon.Output();
  norvtest::XmppReceiver after(server.host, server.port, jid, server.receiverPassword, "");
  ASSERT_TRUE(after.WaitOnline(seconds(10)));
  collect(after);
  Tally tally;
  for (const auto& [id, count] : received) {
    tally.sent += count;
    if (count == 0) ++tally.lost;
    if (count > 1) tally.duplicated += count - 1;
  }
  std::cout << "[fault] XMPP server killed with SIGKILL for 2 s during a burst: expected "
            << kReminds << ", sent " << tally.sent << ", lost " << tally.lost << ", duplicated "
            << tally.duplicated << std::endl;
  EXPECT_EQ(tally.lost, 0u) << daemon.Output();
  // The message in flight at the kill may have been taken unconfirmed.
  EXPECT_LE(tally.duplicated, 1u);
}

}  // namespace
