// sarnixctl watch --mqtt against a real mosquitto broker that the tests start and stop: a line of
// stations, a broker that goes away and comes back, and the ways a connection can be refused.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include "SarnixApp/live/mqtt_publisher.h"
#include "tests/live/broker_process.h"
#include "tests/sarnixctl/program_run.h"

namespace {

using Arguments = std::vector<std::string>;

// An invalid payload gives an empty object, so field lookups fall to their defaults instead of
// aborting the test.
QJsonObject Json(const std::string& payload) { return QJsonDocument::fromJson(QByteArray::fromStdString(payload)).object(); }

// Sequence numbers of one stream in the order they arrived.
using Streams = std::map<std::string, std::vector<qint64>>;

// Groups sequence numbers by values topic in arrival order; status and check topics are left out.
Streams ValuesByTopic(const std::vector<ReceivedMessage>& messages) {
  Streams streams;
  for (const ReceivedMessage& message : messages) {
    if (message.topic.ends_with("/values")) streams[message.topic].push_back(Json(message.payload)["seq"].toInteger());
  }
  return streams;
}

// The status an adapter left when it ended the orderly way.
std::optional<QJsonObject> FinalStatus(const std::vector<ReceivedMessage>& messages, const std::string& topic) {
  // Searches newest first so the last matching status wins; a missing online field defaults to
  // true, so only an explicit offline status carrying dropped counts.
  for (auto message = messages.rbegin(); message != messages.rend(); ++message) {
    if (message->topic != topic) continue;
    const QJsonObject status = Json(message->payload);
    if (!status["online"].toBool(true) && status.contains("dropped")) return status;
  }
  return std::nullopt;
}

std::size_t Count(const std::vector<ReceivedMessage>& messages, const std::string& topic) {
  std::size_t count = 0;
  // The comparison adds 1 for each message on the topic and 0 otherwise.
  for (const ReceivedMessage& message : messages) count += message.topic == topic;
  return count;
}

class WatchMqtt : public testing::Test {
 protected:
  // Each broker gets its own folder in the scratch space, so persisted sessions never cross
  // between tests or cases.
  std::filesystem::path BrokerFolder(const std::string& name) const { return scratch_.File(name); }
  // A scenario file with `count` adapters SX240001, SX240002, ...
  std::string Adapters(int count) const {
    std::string text;
    for (int i = 0; i < count; ++i) text += "[adapter]\n";
    // Returns the path of the written scenario file, which the program reads through --simulate.
    return scratch_.Write("adapters.txt", text);
  }

  ScratchFolder scratch_;
};

// Three stations, one process each, both channels: every sequence number of all six streams
// reaches the subscriber, in order, and each station leaves a retained status.
TEST_F(WatchMqtt, ALineOfStationsDeliversEverySampleInOrder) {
  // The subscriber subscribes before any station starts, so every stream is seen from seq 0.
  BrokerProcess broker(BrokerFolder("broker"));
  ASSERT_TRUE(broker.Start());
  Subscriber subscriber(broker.Port(), "line/#");
  const std::string scenario = Adapters(3);
  std::vector<std::unique_ptr<StartedProgram>> stations;
  // Three processes share one scenario and each selects its own adapter by serial.
  for (const char* serial : {"SX240001", "SX240002", "SX240003"}) {
    stations.push_back(std::make_unique<StartedProgram>(
        Arguments{"--simulate=" + scenario, "--adapter", serial, "watch", "--mqtt", broker.Url("line")}, scratch_,
        serial));
  }
  // Six streams are three stations times two channels; channel A topics, told apart by "/A/", must
  // reach 300 samples and the others 30.
  ASSERT_TRUE(subscriber.WaitFor([](const auto& messages) {
    const Streams streams = ValuesByTopic(messages);
    if (streams.size() < 6) return false;
    for (const auto& [topic, seqs] : streams) {
      if (seqs.size() < (topic.find("/A/") != std::string::npos ? 300u : 30u)) return false;
    }
    return true;
  }));
  // All stations get SIGTERM first and are then reaped in turn, so they stop at about the same
  // time; an orderly end exits 0 with nothing on stderr.
  for (auto& station : stations) kill(station->Pid(), SIGTERM);
  for (auto& station : stations) {
    const ProgramRun run = station->Finish();
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
  }
  // The offline statuses travel through the broker and can arrive after the processes have exited,
  // hence the second wait.
  ASSERT_TRUE(subscriber.WaitFor([](const auto& messages) {
    for (const char* serial : {"SX240001", "SX240002", "SX240003"}) {
      if (!FinalStatus(messages, "line/" + std::string(serial) + "/status")) return false;
    }
    return true;
  }));

  const auto messages = subscriber.Messages();
  const Streams streams = ValuesByTopic(messages);
  ASSERT_EQ(streams.size(), 6u);
  for (const auto& [topic, seqs] : streams) {
    SCOPED_TRACE(topic);
    // Comparing with 0..n-1 catches a gap, a duplicate and a wrong order in one check.
    std::vector<qint64> expected(seqs.size());
    for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<qint64>(i);
    EXPECT_EQ(seqs, expected) << "every sequence number once, in order";
    std::cout << "[ line ] " << topic << ": " << seqs.size() << " samples, seq 0.." << seqs.back() << "\n";
  }
  for (const char* serial : {"SX240001", "SX240002", "SX240003"}) {
    const QJsonObject status = *FinalStatus(messages, "line/" + std::string(serial) + "/status");
    // The -1 and true defaults make a missing field fail instead of passing by chance.
    EXPECT_EQ(status["dropped"].toInt(-1), 0);
    EXPECT_FALSE(status["measuring"].toBool(true));
    EXPECT_EQ(status["chips"].toObject()["A"].toString(), "KV-Taliq");
    EXPECT_EQ(status["chips"].toObject()["B"].toString(), "Morva module");
  }
}

// The broker stops (saving its sessions) and comes back: with room in the queue nothing is
// lost; with a small queue exactly the samples reported as dropped are missing, in one stretch.
TEST_F(WatchMqtt, ABrokerRestartLosesNothingWithinTheQueueAndCountsTheRestExactly) {
  struct Case {
    const char* queue;
    std::chrono::seconds away;
    bool loses;
  };
  // A queue of 20000 must outlast a 2 s outage; a queue of 100 with a 5 s outage must drop
  // samples.
  const Case cases[] = {{"20000", std::chrono::seconds(2), false}, {"100", std::chrono::seconds(5), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("--mqtt-queue ") + c.queue);
    // A fresh broker folder per case keeps the first case's saved session out of the second.
    BrokerProcess broker(BrokerFolder(std::string("broker-") + c.queue));
    ASSERT_TRUE(broker.Start());
    const std::string topic = "plant/SX240001/A/values";
    auto subscriber = std::make_unique<Subscriber>(broker.Port(), "plant/#");
    StartedProgram watch({"--simulate", "watch", "--channel", "A", "--mqtt", broker.Url("plant"), "--mqtt-queue", c.queue},
                         scratch_, std::string("restart-") + c.queue);
    // Waiting for 100 samples first places the outage in the middle of a running stream.
    ASSERT_TRUE(subscriber->WaitFor([&](const auto& messages) { return Count(messages, topic) >= 100; }));
    // While the broker is away the program must queue its samples and the subscriber's session
    // waits on disk.
    broker.Stop();
    std::this_thread::sleep_for(c.away);
    ASSERT_TRUE(broker.Start());
    const std::size_t before = Count(subscriber->Messages(), topic);
    // 300 more samples after the restart are enough for the backlog and fresh samples to have come
    // through.
    ASSERT_TRUE(subscriber->WaitFor([&](const auto& messages) { return Count(messages, topic) >= before + 300; }));
    kill(watch.Pid(), SIGTERM);
    const ProgramRun run = watch.Finish();
    ASSERT_TRUE(subscriber->WaitFor(
        [](const auto& messages) { return FinalStatus(messages, "plant/SX240001/status").has_value(); }));

    const auto messages = subscriber->Messages();
    // QoS 1 delivers at least once: a sample the broker took just before it stopped may come twice.
    std::vector<qint64> arrived;
    std::set<qint64> seen;
    std::size_t duplicates = 0;
    const Streams streams = ValuesByTopic(messages);
    // The first arrival of each seq is kept; later copies are only counted.
    for (const qint64 seq : streams.at(topic)) {
      if (seen.insert(seq).second) {
        arrived.push_back(seq);
      } else {
        ++duplicates;
      }
    }
    EXPECT_TRUE(std::is_sorted(arrived.begin(), arrived.end())) << "in order";
    // Gaps among distinct sequence numbers: seq 0..999 arriving as 850 distinct numbers gives 999
    // + 1 - 850 = 150 missing.
    const qint64 missing = arrived.back() + 1 - static_cast<qint64>(arrived.size());
    std::size_t stretches = 0;
    // Counts breaks in the run: 0..400 then 551..999 is one stretch, so the dropped samples were a
    // single block.
    for (std::size_t i = 1; i < arrived.size(); ++i) stretches += arrived[i] != arrived[i - 1] + 1;
    const QJsonObject status = *FinalStatus(messages, "plant/SX240001/status");
    std::cout << "[ restart ] queue " << c.queue << ", broker away " << c.away.count() << " s: " << arrived.size()
              << " samples arrived (seq 0.." << arrived.back() << "), " << missing << " missing, " << duplicates
              << " duplicates, dropped reported " << status["dropped"].toInteger() << "\n";
    // The dropped count the program reports must equal the gaps exactly; -1 makes a missing field
    // fail.
    EXPECT_EQ(status["dropped"].toInteger(-1), missing);
    if (c.loses) {
      EXPECT_GT(missing, 0);
      EXPECT_EQ(stretches, 1u) << "the oldest of the outage were dropped, nothing in between";
      // Exit status 3 goes with dropped samples, 0 with none; both runs must report the lost and
      // regained connection.
      EXPECT_EQ(run.exitStatus, 3) << run.err;
      EXPECT_NE(run.err.find(std::to_string(missing) + " samples were dropped"), std::string::npos) << run.err;
      EXPECT_NE(run.err.find("the queue of 100 samples is full"), std::string::npos) << run.err;
    } else {
      EXPECT_EQ(missing, 0);
      EXPECT_EQ(run.exitStatus, 0) << run.err;
    }
    EXPECT_NE(run.err.find("lost the connection to the broker"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("connected to the broker at"), std::string::npos) << run.err;
  }
}

// Accepts connections and closes them at once, counting them: what a client that retries
// without pause would hammer.
class ClosingListener {
 public:
  // Binding to port 0 takes any free loopback port; the thread accepts each connection, counts it
  // and closes it at once.
  ClosingListener() : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    ::listen(socket_, 16);
    thread_ = std::thread([this] {
      while (true) {
        const int connection = ::accept(socket_, nullptr, nullptr);
        // The destructor shuts the socket down, so accept fails and the thread ends before join.
        if (connection < 0) return;
        ++accepted_;
        ::close(connection);
      }
    });
  }
  ~ClosingListener() {
    ::shutdown(socket_, SHUT_RDWR);
    ::close(socket_);
    thread_.join();
  }
  int Port() const { return port_; }
  int Accepted() const { return accepted_; }

 private:
  int socket_;
  int port_ = 0;
  // Atomic because the accept thread writes it while the test thread reads it.
  std::atomic<int> accepted_{0};
  std::thread thread_;
};

TEST_F(WatchMqtt, RefusedCredentialsAnAbsentBrokerAndAnOpenCredentialsFileEndClearly) {
  const std::filesystem::path folder = BrokerFolder("secured");
  std::filesystem::create_directories(folder);
  const std::string passwords = (folder / "passwords").string();
  // mosquitto_passwd -c creates the password file and -b takes the password from the command line;
  // a nonzero result stops the test.
  ASSERT_EQ(std::system(("mosquitto_passwd -b -c '" + passwords + "' station7 right-secret").c_str()), 0);
  // Anonymous clients are refused, so every connection must pass the password file.
  BrokerProcess broker(folder, "allow_anonymous false\npassword_file " + passwords + "\n");
  ASSERT_TRUE(broker.Start());
  // Writes a credentials file and sets its mode, so one helper makes both the private and the open
  // files.
  const auto credentials = [&](const std::string& name, const std::string& password, mode_t mode) {
    const std::string path = scratch_.Write(name, "username = station7\npassword = " + password + "\n");
    ::chmod(path.c_str(), mode);
    return path;
  };
  // Nothing listens on this port, so a connection there is refused.
  const int nobodyListens = FreePort();
  struct Case {
    const char* what;
    Arguments arguments;
    int exitStatus;
    std::string message;
  };
  // Refused credentials and an unreachable broker under --mqtt-required end with 1; an open
  // credentials file ends with 2.
  const Case cases[] = {
      {"wrong password",
       {"--mqtt", broker.Url("line"), "--mqtt-credentials", credentials("wrong", "wrong-secret", 0600)},
       1,
       "refused the connection: Connection Refused: not authorised.; check the user name and password"},
      {"no broker",
       {"--mqtt", "mqtt://127.0.0.1:" + std::to_string(nobodyListens) + "/line", "--mqtt-required"},
       1,
       "cannot reach the broker at mqtt://127.0.0.1:" + std::to_string(nobodyListens) + "/line"},
      {"open credentials file",
       {"--mqtt", broker.Url("line"), "--mqtt-credentials", credentials("open", "right-secret", 0644)},
       2,
       "can be read or changed by other users (mode 0644)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Arguments arguments = {"--simulate", "watch"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const auto start = std::chrono::steady_clock::now();
    const ProgramRun run = RunSarnixctl(arguments, scratch_);
    EXPECT_EQ(run.exitStatus, c.exitStatus);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // Both passwords contain "secret", so this checks that neither appears in any error.
    EXPECT_EQ(run.err.find("secret"), std::string::npos) << run.err;
    // Under 15 s proves the program gives up by itself rather than retrying without end.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15)) << "ends by itself";
  }

  // The right password gets in: the refusal above was the password's doing.
  Subscriber subscriber(broker.Port(), "line/#", {"station7", "right-secret"});
  // ErrorsSoFar shows the program's stderr if no message arrives.
  StartedProgram good({"--simulate", "watch", "--mqtt", broker.Url("line"), "--mqtt-credentials",
                       credentials("right", "right-secret", 0600)},
                      scratch_, "good");
  EXPECT_TRUE(subscriber.WaitFor([](const auto& messages) { return !messages.empty(); })) << good.ErrorsSoFar();
  kill(good.Pid(), SIGTERM);
  EXPECT_EQ(good.Finish().exitStatus, 0);
}

// A broker that hangs up at once is tried again after 1 s, 2 s, 4 s ...: a handful of attempts,
// one message, not a storm.
TEST_F(WatchMqtt, RetriesWithGrowingPausesAndTellsOnce) {
  // With pauses of 1, 2 and 4 s the attempts fall at about 0, 1 and 3 s, the next at 7 s; 2 to 4
  // attempts in 6 s allow for start-up delay.
  ClosingListener listener;
  StartedProgram watch({"--simulate", "watch", "--mqtt", "mqtt://127.0.0.1:" + std::to_string(listener.Port()) + "/line"},
                       scratch_, "retry");
  std::this_thread::sleep_for(std::chrono::seconds(6));
  const int attempts = listener.Accepted();
  kill(watch.Pid(), SIGTERM);
  const ProgramRun run = watch.Finish();
  std::cout << "[ retry ] " << attempts << " connection attempts in 6 s\n";
  EXPECT_GE(attempts, 2);
  EXPECT_LE(attempts, 4);
  std::size_t told = 0;
  // Advancing past each match counts every occurrence of the message once.
  for (std::size_t at = 0; (at = run.err.find("cannot reach the broker", at)) != std::string::npos; ++at) ++told;
  EXPECT_EQ(told, 1u) << run.err;
  // Samples that never reached a broker count as dropped, so the run ends with 3.
  EXPECT_EQ(run.exitStatus, 3) << "what never reached a broker was dropped: " << run.err;
}

// The signal check's result stays on its topic for whoever subscribes later, and so does the
// status, until an orderly end replaces it with the offline one.
TEST_F(WatchMqtt, TheCheckAndTheStatusStayForLaterSubscribers) {
  BrokerProcess broker(BrokerFolder("retained"));
  ASSERT_TRUE(broker.Start());
  std::string error;
  const auto address = ParseBrokerAddress(broker.Url("line"), error);
  ASSERT_TRUE(address) << error;
  std::vector<std::string> told;
  // The serial holds '/' and '#' to test their replacement; the callback collects any text the
  // publisher reports, and none is expected at the end.
  MqttPublisher publisher(*address, {}, "SX24/0#1", 100, [&](const std::string& text) { told.push_back(text); });
  ASSERT_TRUE(publisher.Start(error)) << error;
  ASSERT_TRUE(publisher.WaitUntilConnected(std::chrono::seconds(10), error)) << error;
  publisher.SetStatus({true, {"KV-Taliq", ""}});
  publisher.PublishCheck("{\"verdict\":\"pass\"}");
  // Everything is sent before any subscriber exists, so later subscribers can only get retained
  // copies.
  ASSERT_TRUE(publisher.WaitUntilSent(std::chrono::seconds(10)));

  // A serial with '/' or '#' cannot reach into other topics.
  const auto retained = [&](const std::string& topic) {
    // A new subscriber per call receives only what the broker retained; the last match is kept,
    // and an empty result after WaitFor's limit means nothing was retained.
    Subscriber later(broker.Port(), "line/#");
    std::optional<ReceivedMessage> found;
    later.WaitFor([&](const auto& messages) {
      for (const ReceivedMessage& message : messages) {
        if (message.topic == topic) found = message;
      }
      return found.has_value();
    });
    return found;
  };
  // '/' and '#' become '_': serial SX24/0#1 publishes under line/SX24_0_1.
  const auto check = retained("line/SX24_0_1/check");
  ASSERT_TRUE(check);
  EXPECT_TRUE(check->retained);
  EXPECT_EQ(check->payload, "{\"verdict\":\"pass\"}");
  const auto status = retained("line/SX24_0_1/status");
  ASSERT_TRUE(status);
  EXPECT_EQ(Json(status->payload)["online"].toBool(), true);
  // Only chip A is listed because the second chip name passed to SetStatus was empty.
  EXPECT_EQ(Json(status->payload)["chips"].toObject().keys(), QStringList{"A"});

  // An orderly Stop replaces the retained online status with an offline one.
  publisher.Stop(std::chrono::seconds(5));
  const auto offline = retained("line/SX24_0_1/status");
  ASSERT_TRUE(offline);
  EXPECT_EQ(Json(offline->payload)["state"].toString(), "offline");
  EXPECT_TRUE(told.empty());
}

// The signal check leaves its JSON report on the adapter's retained check topic, judged as on
// standard output; a broker that is not there fails the check with a clear message.
TEST_F(WatchMqtt, ACheckLeavesItsReportOnTheCheckTopic) {
  BrokerProcess broker(BrokerFolder("check"));
  ASSERT_TRUE(broker.Start());
  // RunSarnixctl waits for the program to end; a failing verdict makes it exit with 1.
  const ProgramRun run = RunSarnixctl({"--simulate", "check", "--seconds", "3", "--mqtt", broker.Url("line")}, scratch_);
  // The default encoder turns half a period a second: too few periods, which never passes.
  EXPECT_EQ(run.exitStatus, 1) << run.err;
  // Subscribing only after the program ended proves the report was retained.
  Subscriber later(broker.Port(), "line/#");
  std::optional<ReceivedMessage> check;
  ASSERT_TRUE(later.WaitFor([&](const auto& messages) {
    for (const ReceivedMessage& message : messages) {
      if (message.topic == "line/SX240001/check") check = message;
    }
    return check.has_value();
  }));
  EXPECT_TRUE(check->retained);
  const QJsonObject report = Json(check->payload);
  EXPECT_EQ(report["verdict"].toString(), "too few periods");
  EXPECT_EQ(report["channel"].toString(), "A");
  EXPECT_FALSE(report["raw"].toObject()["figures"].toArray().isEmpty());

  // With an unreachable broker address the check exits 1 and says that publishing its report
  // failed.
  const ProgramRun absent =
      RunSarnixctl({"--simulate", "check", "--seconds", "1", "--mqtt", "mqtt://127.0.0.1:1/line"}, scratch_);
  EXPECT_EQ(absent.exitStatus, 1);
  EXPECT_NE(absent.err.find("publishing the check failed"), std::string::npos) << absent.err;
}

}  // namespace
