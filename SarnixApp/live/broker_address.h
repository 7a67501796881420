// Where live values go: "mqtt://HOST[:PORT]/PREFIX" or, with TLS, "mqtts://HOST[:PORT]/PREFIX".
// The address names no user and no password: those never stand on a command line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct BrokerAddress {
  bool tls = false;
  std::string host;
  int port = 0;        // 1883, or 8883 with TLS, unless given
  std::string prefix;  // the topics' first levels, without a trailing '/'

  // "mqtts://host:8883/prefix", for messages.
  std::string Text() const;
  // Whether the host is this computer, where nothing crosses a network.
  bool IsLoopback() const;
};

// Nullopt with `error` saying what is wrong: another scheme, no host, a bad port, a user in the
// address, no prefix, or a prefix with an empty level or an MQTT wildcard.
std::optional<BrokerAddress> ParseBrokerAddress(std::string_view text, std::string& error);
