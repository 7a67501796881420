// The user, password and TLS files for the broker. They come from a file that only its owner can
// read, and from the environment, which wins key by key; never from the command line, where every
// user of the computer could read them.
//
// The file holds "key = value" lines (username, password, ca_file, cert_file, key_file) and '#'
// comments. The environment variables are SARNIX_MQTT_USERNAME, SARNIX_MQTT_PASSWORD,
// SARNIX_MQTT_CA_FILE, SARNIX_MQTT_CERT_FILE and SARNIX_MQTT_KEY_FILE.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

struct BrokerCredentials {
  std::string username;
  std::string password;
  std::string caFile;    // certificate authority to check the broker by; empty: the system's
  std::string certFile;  // client certificate and its key, for brokers that ask for one
  std::string keyFile;
};

// "$XDG_CONFIG_HOME/Sarnix-Monitor/mqtt-credentials", or under ~/.config.
std::filesystem::path DefaultCredentialsPath();

// Reads `path`, or the default file when `path` is empty and the default file exists, and then
// the environment. Nullopt with `error` saying why when the file is missing (a named one only),
// unreadable, not its user's own, readable or writable by others, or has a line it does not know.
std::optional<BrokerCredentials> LoadBrokerCredentials(const std::filesystem::path& path, std::string& error);
