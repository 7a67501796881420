// Real MQTT parts for tests: a mosquitto broker of the test's own, started on a free port of the
// loopback interface with a configuration file written for it and stopped by its process id, and
// a subscriber that keeps what it receives.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct mosquitto;

// A port of 127.0.0.1 that nothing listens on right now.
int FreePort();

class BrokerProcess {
 public:
  // Its files go into `folder`; `extraConfig` adds lines to its configuration (a password file).
  // Sessions and queued messages are kept across a restart.
  explicit BrokerProcess(std::filesystem::path folder, std::string extraConfig = "allow_anonymous true\n");
  ~BrokerProcess();

  // Starts it and waits until it takes connections; the same port every time.
  bool Start();
  // SIGTERM, then waits for it: the broker saves its sessions on the way out.
  void Stop();
  int Port() const { return port_; }
  std::string Url(const std::string& prefix) const;

 private:
  std::filesystem::path folder_;
  int port_;
  pid_t pid_ = -1;
};

struct ReceivedMessage {
  std::string topic;
  std::string payload;
  bool retained;
  std::chrono::system_clock::time_point received;
};

// Subscribes with QoS 1 and a session the broker keeps while it is away, so nothing published
// meanwhile is lost to it; reconnects by itself after a broker restart.
class Subscriber {
 public:
  struct Login {
    std::string user;
    std::string password;
  };
  Subscriber(int port, const std::string& topicFilter, const Login& login = {});
  ~Subscriber();
  Subscriber(const Subscriber&) = delete;
  Subscriber& operator=(const Subscriber&) = delete;

  std::vector<ReceivedMessage> Messages() const;
  // Waits (bounded) until `done` holds for the messages received so far.
  bool WaitFor(const std::function<bool(const std::vector<ReceivedMessage>&)>& done,
               std::chrono::seconds limit = std::chrono::seconds(30)) const;

 private:
  mosquitto* client_ = nullptr;
  std::string filter_;
  mutable std::mutex mutex_;
  std::vector<ReceivedMessage> messages_;
};
