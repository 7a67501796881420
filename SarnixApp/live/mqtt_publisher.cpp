#include "SarnixApp/live/mqtt_publisher.h"

#include <mosquitto.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "SarnixApp/live/live_json.h"

namespace {

constexpr int kKeepAliveSeconds = 30;
constexpr int kLoopMilliseconds = 500;  // how soon the network thread notices Stop
constexpr auto kLongestRetryPause = std::chrono::seconds(30);
constexpr auto kStatusRefresh = std::chrono::seconds(1);  // at most this often for a new dropped count
constexpr const char* kOfflineStatus = "{\"online\":false,\"state\":\"offline\"}";
constexpr const char* kSystemCertificates = "/etc/ssl/certs";

// A serial can hold any character; in a topic '/', '+' and '#' would change what it names.
std::string TopicLevel(const std::string& text) {
  std::string level = text;
  for (char& c : level) {
    if (c == '/' || c == '+' || c == '#' || static_cast<unsigned char>(c) < 0x20) c = '_';
  }
  return level.empty() ? std::string("_") : level;
}

std::string ErrorText(int result) {
  if (result == MOSQ_ERR_ERRNO) return std::generic_category().message(errno);
  return mosquitto_strerror(result);
}

}  // namespace

struct MqttPublisher::Client {
  Client() {
    static std::once_flag initialised;
    std::call_once(initialised, [] { mosquitto_lib_init(); });
  }
  ~Client() {
    if (handle != nullptr) mosquitto_destroy(handle);
  }
  mosquitto* handle = nullptr;
};

MqttPublisher::MqttPublisher(BrokerAddress address, BrokerCredentials credentials, std::string adapterSerial,
                             std::size_t queueCapacity, std::function<void(const std::string&)> tell)
    : address_(std::move(address)),
      credentials_(std::move(credentials)),
      serial_(TopicLevel(adapterSerial)),
      tell_(std::move(tell)),
      queue_(queueCapacity) {}

MqttPublisher::~MqttPublisher() { Stop(std::chrono::seconds(2)); }

std::string MqttPublisher::Topic(const std::string& leaf) const { return address_.prefix + "/" + serial_ + "/" + leaf; }

bool MqttPublisher::Start(std::string& error) {
  if (!credentials_.password.empty() && !address_.tls && !address_.IsLoopback()) {
    error = "the password would cross the network in the clear: use mqtts://" + address_.host + "/...";
    return false;
  }
  client_ = std::make_unique<Client>();
  const std::string clientId = "sarnix-" + serial_ + "-" + std::to_string(::getpid());
  client_->handle = mosquitto_new(clientId.c_str(), true, this);
  mosquitto* handle = client_->handle;
  if (handle == nullptr) {
    error = "the MQTT client cannot be created";
    return false;
  }
  mosquitto_threaded_set(handle, true);
  mosquitto_int_option(handle, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
  mosquitto_int_option(handle, MOSQ_OPT_SEND_MAXIMUM, kInFlight);
  const std::string statusTopic = Topic("status");
  mosquitto_will_set(handle, statusTopic.c_str(), static_cast<int>(std::char_traits<char>::length(kOfflineStatus)),
                     kOfflineStatus, 1, true);
  if (!credentials_.username.empty()) {
    mosquitto_username_pw_set(handle, credentials_.username.c_str(),
                              credentials_.password.empty() ? nullptr : credentials_.password.c_str());
  }
  if (address_.tls) {
    const auto orNull = [](const std::string& text) { return text.empty() ? nullptr : text.c_str(); };
    const int result = mosquitto_tls_set(handle, orNull(credentials_.caFile),
                                         credentials_.caFile.empty() ? kSystemCertificates : nullptr,
                                         orNull(credentials_.certFile), orNull(credentials_.keyFile), nullptr);
    if (result != MOSQ_ERR_SUCCESS) {
      error = "the TLS settings cannot be used: " + ErrorText(result);
      return false;
    }
  }
  mosquitto_connect_callback_set(handle, [](mosquitto*, void* self, int result) {
    static_cast<MqttPublisher*>(self)->OnConnect(result);
  });
  mosquitto_disconnect_callback_set(handle, [](mosquitto*, void* self, int result) {
    if (result != 0) static_cast<MqttPublisher*>(self)->OnConnectionLost(ErrorText(MOSQ_ERR_CONN_LOST));
  });
  mosquitto_publish_callback_set(handle, [](mosquitto*, void* self, int) {
    static_cast<MqttPublisher*>(self)->OnAcknowledged();
  });
  network_ = std::thread([this] { NetworkLoop(); });
  sender_ = std::thread([this] { SendLoop(); });
  return true;
}

bool MqttPublisher::WaitUntilConnected(std::chrono::milliseconds timeout, std::string& error) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, timeout, [this] { return connected_ || !fatal_.empty() || !lastFailure_.empty(); });
  if (connected_) return true;
  error = !fatal_.empty()          ? fatal_
          : !lastFailure_.empty() ? "cannot reach the broker at " + address_.Text() + ": " + lastFailure_
                                  : "the broker at " + address_.Text() + " did not answer within " +
                                        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(timeout).count()) +
                                        " s";
  return false;
}

void MqttPublisher::NetworkLoop() {
  mosquitto* handle = client_->handle;
  bool first = true;
  bool socketOpen = false;
  while (true) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_ || !fatal_.empty()) break;
    }
    if (!socketOpen) {
      const int result = first ? mosquitto_connect_async(handle, address_.host.c_str(), address_.port, kKeepAliveSeconds)
                               : mosquitto_reconnect_async(handle);
      first = false;
      socketOpen = result == MOSQ_ERR_SUCCESS;
      if (!socketOpen) {
        OnConnectionLost(ErrorText(result));
        if (!WaitBeforeRetry()) break;
      }
      continue;
    }
    const int result = mosquitto_loop(handle, kLoopMilliseconds, 1);
    if (result != MOSQ_ERR_SUCCESS) {
      socketOpen = false;
      OnConnectionLost(ErrorText(result));
      if (!WaitBeforeRetry()) break;
    }
  }
  mosquitto_disconnect(handle);
  // Sends the disconnection, so the broker keeps the will to itself.
  if (socketOpen) mosquitto_loop(handle, kLoopMilliseconds, 1);
}

bool MqttPublisher::WaitBeforeRetry() {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, retryPause_, [this] { return stopping_ || !fatal_.empty(); });
  retryPause_ = std::min(retryPause_ * 2, std::chrono::duration_cast<std::chrono::seconds>(kLongestRetryPause));
  return !stopping_ && fatal_.empty();
}

void MqttPublisher::OnConnect(int result) {
  std::string message;
  {
    std::lock_guard lock(mutex_);
    if (result == 0) {
      if (outageTold_) {
        message = "connected to the broker at " + address_.Text() + "; " + std::to_string(queue_.Size()) +
                  " samples waiting go out now, " + std::to_string(queue_.Dropped()) + " dropped so far";
      }
      connected_ = true;
      everConnected_ = true;
      outageTold_ = false;
      overflowTold_ = false;
      retryPause_ = std::chrono::seconds(1);
      statusDue_ = true;
      checkDue_ = !check_.empty();
    } else if (result == 2 || result == 4 || result == 5) {
      // The client id, user name or password is refused: trying again could not help.
      fatal_ = "the broker at " + address_.Text() + " refused the connection: " + mosquitto_connack_string(result) +
               (result == 2 ? "" : "; check the user name and password in the credentials file or the environment");
    } else {
      lastFailure_ = mosquitto_connack_string(result);
    }
  }
  changed_.notify_all();
  if (!message.empty()) tell_(message);
}

void MqttPublisher::OnConnectionLost(const std::string& why) {
  std::string message;
  {
    std::lock_guard lock(mutex_);
    connected_ = false;
    lastFailure_ = why;
    if (!outageTold_ && !stopping_) {
      outageTold_ = true;
      message = everConnected_ ? "lost the connection to the broker at " + address_.Text() + " (" + why +
                                     "); up to " + std::to_string(queue_.Capacity()) +
                                     " samples wait for it, trying again with growing pauses"
                               : "cannot reach the broker at " + address_.Text() + " (" + why +
                                     "); trying again with growing pauses";
    }
  }
  changed_.notify_all();
  if (!message.empty()) tell_(message);
}

void MqttPublisher::OnAcknowledged() {
  {
    std::lock_guard lock(mutex_);
    if (inFlight_ > 0) --inFlight_;
  }
  changed_.notify_all();
}

void MqttPublisher::PublishValues(int channel, std::string json) {
  std::string message;
  {
    std::lock_guard lock(mutex_);
    if (!queue_.Push({Topic(channel == 0 ? "A/values" : "B/values"), std::move(json), false}) && !overflowTold_) {
      overflowTold_ = true;
      message = "the queue of " + std::to_string(queue_.Capacity()) +
                " samples is full: the oldest are dropped until the broker takes them again";
    }
  }
  changed_.notify_all();
  if (!message.empty()) tell_(message);
}

void MqttPublisher::SetStatus(LiveStatus status) {
  {
    std::lock_guard lock(mutex_);
    status_ = std::move(status);
    statusDue_ = true;
  }
  changed_.notify_all();
}

void MqttPublisher::PublishCheck(std::string json) {
  {
    std::lock_guard lock(mutex_);
    check_ = std::move(json);
    checkDue_ = true;
  }
  changed_.notify_all();
}

bool MqttPublisher::ReadyToSend() const {
  return connected_ && inFlight_ < kWindow && (statusDue_ || checkDue_ || !queue_.Empty());
}

std::string MqttPublisher::StatusJson(bool online) const {
  std::string json = std::string("{\"online\":") + (online ? "true,\"state\":\"online\"" : "false,\"state\":\"offline\"");
  json += ",\"chips\":{";
  bool first = true;
  for (int channel : {0, 1}) {
    if (status_.chips[channel].empty()) continue;
    json += std::string(first ? "" : ",") + (channel == 0 ? "\"A\":" : "\"B\":") + JsonString(status_.chips[channel]);
    first = false;
  }
  json += std::string("},\"measuring\":") + (status_.measuring && online ? "true" : "false");
  return json + ",\"dropped\":" + std::to_string(queue_.Dropped()) + "}";
}

OutgoingMessage MqttPublisher::NextMessage() {
  if (statusDue_) {
    statusDue_ = false;
    droppedPublished_ = queue_.Dropped();
    statusSentAt_ = std::chrono::steady_clock::now();
    return {Topic("status"), StatusJson(online_), true};
  }
  if (checkDue_) {
    checkDue_ = false;
    return {Topic("check"), check_, true};
  }
  return queue_.Pop();
}

void MqttPublisher::SendLoop() {
  mosquitto* handle = client_->handle;
  std::vector<OutgoingMessage> batch;
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    changed_.wait_for(lock, kStatusRefresh, [this] { return stopping_ || ReadyToSend(); });
    if (stopping_) break;
    if (queue_.Dropped() != droppedPublished_ && std::chrono::steady_clock::now() - statusSentAt_ >= kStatusRefresh) {
      statusDue_ = true;
    }
    // All the window has room for at once: one turn of the lock for many messages.
    while (ReadyToSend()) {
      batch.push_back(NextMessage());
      ++inFlight_;
    }
    if (batch.empty()) continue;
    lock.unlock();
    std::size_t sent = 0;
    while (sent < batch.size() &&
           mosquitto_publish(handle, nullptr, batch[sent].topic.c_str(), static_cast<int>(batch[sent].payload.size()),
                             batch[sent].payload.data(), 1, batch[sent].retain) == MOSQ_ERR_SUCCESS) {
      ++sent;
    }
    lock.lock();
    if (sent < batch.size()) {
      // Not connected after all: the rest goes out with the next connection, in its order.
      connected_ = false;
      inFlight_ -= static_cast<int>(batch.size() - sent);
      for (std::size_t i = batch.size(); i-- > sent;) Requeue(std::move(batch[i]));
    }
    batch.clear();
  }
}

void MqttPublisher::Requeue(OutgoingMessage message) {
  if (!message.retain) {
    queue_.PutBack(std::move(message));
  } else if (message.topic == Topic("check")) {
    checkDue_ = true;
  } else {
    statusDue_ = true;
  }
}

bool MqttPublisher::AllSent() const { return queue_.Empty() && inFlight_ == 0 && !statusDue_ && !checkDue_; }

bool MqttPublisher::WaitUntilSent(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [this] { return AllSent(); });
}

void MqttPublisher::Stop(std::chrono::milliseconds timeout) {
  if (!client_) return;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  {
    std::unique_lock lock(mutex_);
    if (!online_) return;
    const auto settled = [this] { return !fatal_.empty() || !connected_ || AllSent(); };
    changed_.wait_until(lock, deadline, settled);
    // The last word on the status topic: an orderly end with the final count.
    queue_.DropAll();
    online_ = false;
    statusDue_ = true;
    changed_.notify_all();
    changed_.wait_until(lock, deadline + kStatusRefresh, settled);
    stopping_ = true;
  }
  changed_.notify_all();
  if (sender_.joinable()) sender_.join();
  if (network_.joinable()) network_.join();
}

bool MqttPublisher::Connected() const {
  std::lock_guard lock(mutex_);
  return connected_;
}

std::uint64_t MqttPublisher::Dropped() const {
  std::lock_guard lock(mutex_);
  return queue_.Dropped();
}

std::string MqttPublisher::Fatal() const {
  std::lock_guard lock(mutex_);
  return fatal_;
}
