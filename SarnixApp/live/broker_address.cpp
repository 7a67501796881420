#include "SarnixApp/live/broker_address.h"

#include <charconv>

namespace {

constexpr int kPlainPort = 1883;
constexpr int kTlsPort = 8883;

}  // namespace

std::string BrokerAddress::Text() const {
  const bool ipv6 = host.find(':') != std::string::npos;
  return std::string(tls ? "mqtts://" : "mqtt://") + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port) +
         "/" + prefix;
}

bool BrokerAddress::IsLoopback() const { return host == "localhost" || host == "::1" || host.starts_with("127."); }

std::optional<BrokerAddress> ParseBrokerAddress(std::string_view text, std::string& error) {
  BrokerAddress address;
  if (text.starts_with("mqtt://")) {
    text.remove_prefix(7);
  } else if (text.starts_with("mqtts://")) {
    address.tls = true;
    text.remove_prefix(8);
  } else {
    error = "the broker address must start with mqtt:// or mqtts://";
    return std::nullopt;
  }
  const std::size_t slash = text.find('/');
  std::string_view authority = text.substr(0, slash);
  address.prefix = slash == std::string_view::npos ? std::string() : std::string(text.substr(slash + 1));
  if (authority.find('@') != std::string_view::npos) {
    error = "the broker address must not carry a user or password: put them in the credentials file";
    return std::nullopt;
  }
  std::string_view port;
  if (authority.starts_with('[')) {  // an IPv6 address
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) {
      error = "the IPv6 address of the broker lacks its ']'";
      return std::nullopt;
    }
    address.host = std::string(authority.substr(1, close - 1));
    authority.remove_prefix(close + 1);
    if (!authority.empty() && !authority.starts_with(':')) {
      error = "only a port may follow the broker's IPv6 address";
      return std::nullopt;
    }
    port = authority.empty() ? authority : authority.substr(1);
  } else {
    const std::size_t colon = authority.find(':');
    address.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) port = authority.substr(colon + 1);
  }
  if (address.host.empty()) {
    error = "the broker address names no host";
    return std::nullopt;
  }
  address.port = address.tls ? kTlsPort : kPlainPort;
  if (!port.empty() || authority.ends_with(':')) {
    const auto [end, problem] = std::from_chars(port.data(), port.data() + port.size(), address.port);
    if (problem != std::errc() || end != port.data() + port.size() || address.port < 1 || address.port > 65535) {
      error = "the broker's port must be a number from 1 to 65535, not '" + std::string(port) + "'";
      return std::nullopt;
    }
  }
  while (address.prefix.ends_with('/')) address.prefix.pop_back();
  if (address.prefix.empty()) {
    error = "the broker address needs a topic prefix: mqtt://HOST[:PORT]/PREFIX";
    return std::nullopt;
  }
  if (address.prefix.find_first_of("+#") != std::string::npos || address.prefix.find("//") != std::string::npos ||
      address.prefix.starts_with('/')) {
    error = "the topic prefix '" + address.prefix + "' must have no empty level and no + or #";
    return std::nullopt;
  }
  return address;
}
