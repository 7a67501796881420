// Publishes one adapter's live values to an MQTT broker with libmosquitto:
//   PREFIX/SERIAL/A/values, PREFIX/SERIAL/B/values  every sample's JSON, QoS 1, in order
//   PREFIX/SERIAL/status  retained: online, the chips, measuring, the samples dropped; the broker
//                         publishes {"online":false,"state":"offline"} there when the connection dies
//   PREFIX/SERIAL/check   retained: the last signal check's JSON
//
// Values wait in a bounded queue while the broker is away and go out in order once it is back; a
// window of unacknowledged messages keeps libmosquitto from queueing without bound itself.
// Connecting, and connecting again after an outage, waits 1 s, then twice as long each time up to
// 30 s. A broker that refuses the credentials ends publishing: trying again could not help.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "SarnixApp/live/broker_address.h"
#include "SarnixApp/live/broker_credentials.h"
#include "SarnixApp/live/publish_queue.h"

struct mosquitto;

// What the status topic tells besides the connection and the dropped count.
struct LiveStatus {
  bool measuring = false;
  std::array<std::string, 2> chips;  // per channel; empty for a channel that is not published
};

class MqttPublisher {
 public:
  // About three minutes of both channels at the 100 ms sampling interval (110 samples a second).
  static constexpr std::size_t kDefaultQueueCapacity = 20000;
  // Messages handed to libmosquitto and not yet acknowledged, at most. It keeps them through an
  // outage and sends them again first; of these, kInFlight at a time are on the wire, the next
  // one sent by its own network thread as each acknowledgement comes.
  static constexpr int kWindow = 1000;
  static constexpr int kInFlight = 20;

  // `tell` receives what a person should know (connection lost, data dropped, ...), from the
  // publisher's threads.
  MqttPublisher(BrokerAddress address, BrokerCredentials credentials, std::string adapterSerial,
                std::size_t queueCapacity, std::function<void(const std::string&)> tell);
  ~MqttPublisher();
  MqttPublisher(const MqttPublisher&) = delete;
  MqttPublisher& operator=(const MqttPublisher&) = delete;

  // Sets the client up and starts connecting; false with `error` set when it cannot even begin
  // (a TLS file that cannot be used, say).
  bool Start(std::string& error);
  // Waits up to `timeout` for the first connection; false with `error` saying why there is none.
  bool WaitUntilConnected(std::chrono::milliseconds timeout, std::string& error);

  // From any thread.
  void PublishValues(int channel, std::string json);
  void SetStatus(LiveStatus status);
  void PublishCheck(std::string json);

  // Waits up to `timeout` until everything queued so far is sent and acknowledged; false if not.
  bool WaitUntilSent(std::chrono::milliseconds timeout);
  // Sends what waits for at most `timeout`, marks the status offline and disconnects; what could
  // not be sent counts as dropped. Called by the destructor too.
  void Stop(std::chrono::milliseconds timeout);

  bool Connected() const;
  std::uint64_t Dropped() const;
  // Why publishing ended for good (credentials refused); empty while it goes on.
  std::string Fatal() const;
  const BrokerAddress& Address() const { return address_; }

 private:
  struct Client;

  void NetworkLoop();
  void SendLoop();
  // Callers hold mutex_.
  bool ReadyToSend() const;
  OutgoingMessage NextMessage();
  // A message that could not be sent: values back to the front, status and check due again.
  void Requeue(OutgoingMessage message);
  bool AllSent() const;
  std::string StatusJson(bool online) const;
  std::string Topic(const std::string& leaf) const;

  void OnConnect(int result);
  void OnConnectionLost(const std::string& why);
  void OnAcknowledged();
  // Sleeps the back-off pause, cut short by Stop; false when stopping.
  bool WaitBeforeRetry();

  const BrokerAddress address_;
  const BrokerCredentials credentials_;
  const std::string serial_;
  const std::function<void(const std::string&)> tell_;
  std::unique_ptr<Client> client_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  PublishQueue queue_;
  LiveStatus status_;
  bool statusDue_ = true;
  std::string check_;
  bool checkDue_ = false;
  std::uint64_t droppedPublished_ = 0;
  std::chrono::steady_clock::time_point statusSentAt_{};
  bool connected_ = false;
  bool everConnected_ = false;
  bool outageTold_ = false;
  bool overflowTold_ = false;
  std::string lastFailure_;
  std::string fatal_;
  int inFlight_ = 0;
  bool online_ = true;    // until Stop: the status says so
  bool stopping_ = false;
  std::chrono::seconds retryPause_{1};

  std::thread network_;
  std::thread sender_;
};
