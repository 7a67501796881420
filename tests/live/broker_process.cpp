/*
 * Runs a real mosquitto broker for tests and a client that records what it receives. BrokerProcess
 * picks its loopback port once, in the constructor, and writes a configuration naming that port, a
 * persistence folder and a log file. Each Start therefore spawns mosquitto on the same port and
 * finds whatever the previous Stop let it save. Start returns only once a TCP connect succeeds.
 * Subscriber lets the mosquitto client library run its network loop on its own thread, which
 * appends to a mutex-guarded list; Messages copies that list out and WaitFor polls the copy until
 * a caller's predicate holds.
 */
#include "tests/live/broker_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>

// Handed to posix_spawnp so the broker inherits the test process's environment.
extern char** environ;

namespace {

// Port 0 lets bind choose any free port, which FreePort relies on; other ports give a fixed
// loopback address to probe.
sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Opens and closes one TCP connection to tell whether something listens on the port; Start polls
// this to learn when the broker is ready.
bool Accepts(int port) {
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  const sockaddr_in address = Loopback(port);
  const bool connected = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(probe);
  return connected;
}

}  // namespace

// Binding to port 0 makes the kernel assign a free port, which getsockname reads back; the socket
// is closed again so the broker can bind that number itself.
int FreePort() {
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = Loopback(0);
  socklen_t size = sizeof address;
  ::bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(probe);
  return ntohs(address.sin_port);
}

// The port is fixed here, not in Start, so a Stop followed by Start listens where subscribers and
// Url already point.
BrokerProcess::BrokerProcess(std::filesystem::path folder, std::string extraConfig)
    : folder_(std::move(folder)), port_(FreePort()) {
  std::filesystem::create_directories(folder_);
  // Persistence in the test's folder lets sessions survive a Stop/Start; max_queued_messages 0
  // lifts mosquitto's per-client queue limit, so an absent subscriber's backlog is kept whole;
  // extraConfig comes last, and its default allows anonymous clients.
  std::ofstream(folder_ / "mosquitto.conf") << "listener " << port_ << " 127.0.0.1\n"
                                            << "persistence true\n"
                                            << "persistence_location " << folder_.string() << "/\n"
                                            << "max_queued_messages 0\n"
                                            // Started by root it would otherwise become another user,
                                            // who cannot read the test's private folder.
                                            << "user " << ::getpwuid(::geteuid())->pw_name << "\n"
                                            << "log_dest file " << (folder_ / "broker.log").string() << "\n"
                                            << extraConfig;
}

// Stopping on destruction keeps a failed assertion from leaving a mosquitto process behind.
BrokerProcess::~BrokerProcess() { Stop(); }

std::string BrokerProcess::Url(const std::string& prefix) const {
  return "mqtt://127.0.0.1:" + std::to_string(port_) + "/" + prefix;
}

bool BrokerProcess::Start() {
  const std::string config = (folder_ / "mosquitto.conf").string();
  std::vector<std::string> argv = {"mosquitto", "-c", config};
  std::vector<char*> pointers;
  // The pointers point into the strings of argv, which outlive the spawn call; the list ends with
  // nullptr as an exec argument vector must.
  for (auto& argument : argv) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Broker output is discarded and its errors are appended to broker.err, so messages from every
  // start of the same folder accumulate there.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (folder_ / "broker.err").c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0644);
  const int spawned = posix_spawnp(&pid_, "mosquitto", &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // A failed spawn leaves pid_ at -1 so that Stop does nothing.
  if (spawned != 0) {
    pid_ = -1;
    return false;
  }
  // Probes every 20 ms for up to 10 s; a non-blocking waitpid notices a broker that exited during
  // start-up (a taken port or a rejected configuration) and gives up at once.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!Accepts(port_)) {
    if (std::chrono::steady_clock::now() > deadline || ::waitpid(pid_, nullptr, WNOHANG) == pid_) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// SIGTERM gives mosquitto the chance to write its persistence file; the blocking waitpid makes the
// exit complete before a following Start, and pid_ -1 makes a second call (e.g. from the
// destructor) a no-op.
void BrokerProcess::Stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

// The client id is built from the process id and port and clean_session is false, so after a
// broker restart the broker recognises the same client and resumes its saved subscription and
// queued QoS 1 messages.
Subscriber::Subscriber(int port, const std::string& topicFilter, const Login& login) : filter_(topicFilter) {
  mosquitto_lib_init();
  const std::string id = "test-subscriber-" + std::to_string(::getpid()) + "-" + std::to_string(port);
  client_ = mosquitto_new(id.c_str(), false, this);
  // Runs on every successful connect, including the library's automatic reconnects, so the
  // subscription is renewed each time; the userdata pointer is this.
  mosquitto_connect_callback_set(client_, [](mosquitto* client, void* self, int result) {
    if (result == 0) mosquitto_subscribe(client, nullptr, static_cast<Subscriber*>(self)->filter_.c_str(), 1);
  });
  // Runs on the loop thread; the payload is copied with its explicit length because it need not
  // end in a NUL, and the arrival time is taken locally.
  mosquitto_message_callback_set(client_, [](mosquitto*, void* self, const mosquitto_message* message) {
    auto& subscriber = *static_cast<Subscriber*>(self);
    std::lock_guard lock(subscriber.mutex_);
    subscriber.messages_.push_back({message->topic,
                                    std::string(static_cast<const char*>(message->payload),
                                                static_cast<std::size_t>(message->payloadlen)),
                                    message->retain, std::chrono::system_clock::now()});
  });
  if (!login.user.empty()) mosquitto_username_pw_set(client_, login.user.c_str(), login.password.c_str());
  // Keepalive 30 s; mosquitto_loop_start starts the thread that drives this connection and
  // reconnects after it is lost.
  mosquitto_connect(client_, "127.0.0.1", port, 30);
  mosquitto_loop_start(client_);
}

// Disconnect first, then stop the loop thread, and only then free the client, so no callback can
// run on a destroyed client or Subscriber.
Subscriber::~Subscriber() {
  mosquitto_disconnect(client_);
  mosquitto_loop_stop(client_, true);
  mosquitto_destroy(client_);
}

// Returns a copy so the caller can inspect it without holding the lock while the loop thread keeps
// appending.
std::vector<ReceivedMessage> Subscriber::Messages() const {
  std::lock_guard lock(mutex_);
  return messages_;
}

bool Subscriber::WaitFor(const std::function<bool(const std::vector<ReceivedMessage>&)>& done,
                         std::chrono::seconds limit) const {
  // Each round copies the whole list and calls the predicate on the test's thread; false once the
  // limit passes without the predicate holding.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done(Messages())) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}
