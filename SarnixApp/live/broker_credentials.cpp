#include "SarnixApp/live/broker_credentials.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <system_error>
#include <utility>

namespace {

struct Key {
  const char* name;
  const char* variable;
  std::string BrokerCredentials::*field;
};

constexpr std::array<Key, 5> kKeys = {{
    {"username", "SARNIX_MQTT_USERNAME", &BrokerCredentials::username},
    {"password", "SARNIX_MQTT_PASSWORD", &BrokerCredentials::password},
    {"ca_file", "SARNIX_MQTT_CA_FILE", &BrokerCredentials::caFile},
    {"cert_file", "SARNIX_MQTT_CERT_FILE", &BrokerCredentials::certFile},
    {"key_file", "SARNIX_MQTT_KEY_FILE", &BrokerCredentials::keyFile},
}};

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The file's text, read through one descriptor so that what is checked is what is read.
std::optional<std::string> ReadPrivateFile(const std::filesystem::path& path, std::string& error) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) {
    error = "the credentials file " + path.string() + " cannot be opened: " + std::generic_category().message(errno);
    return std::nullopt;
  }
  struct stat status {};
  std::string text;
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    error = "the credentials file " + path.string() + " is not a regular file";
  } else if (status.st_uid != ::geteuid()) {
    error = "the credentials file " + path.string() + " belongs to another user";
  } else if ((status.st_mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
    error = "the credentials file " + path.string() + " can be read or changed by other users (mode " + mode +
            "); make it private with: chmod 600 " + path.string();
  } else {
    char block[4096];
    ssize_t count = 0;
    while ((count = ::read(descriptor, block, sizeof block)) > 0) text.append(block, static_cast<std::size_t>(count));
    if (count < 0) error = "the credentials file " + path.string() + " cannot be read";
  }
  ::close(descriptor);
  if (!error.empty()) return std::nullopt;
  return text;
}

bool ParseCredentials(const std::string& text, const std::filesystem::path& path, BrokerCredentials& credentials,
                      std::string& error) {
  std::istringstream lines(text);
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    line = Trimmed(line);
    if (line.empty() || line.starts_with('#')) continue;
    const std::size_t equals = line.find('=');
    const std::string name = Trimmed(line.substr(0, equals));
    const Key* key = nullptr;
    for (const Key& known : kKeys) {
      if (name == known.name) key = &known;
    }
    if (equals == std::string::npos || key == nullptr) {
      // The line itself may hold a secret: only its number is told.
      error = "line " + std::to_string(number) + " of the credentials file " + path.string() +
              " is not one of username, password, ca_file, cert_file, key_file = VALUE";
      return false;
    }
    credentials.*(key->field) = Trimmed(line.substr(equals + 1));
  }
  return true;
}

}  // namespace

std::filesystem::path DefaultCredentialsPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  const std::filesystem::path base = config != nullptr && *config != '\0' ? std::filesystem::path(config)
                                     : home != nullptr                    ? std::filesystem::path(home) / ".config"
                                                                          : std::filesystem::path(".config");
  return base / "Sarnix-Monitor" / "mqtt-credentials";
}

std::optional<BrokerCredentials> LoadBrokerCredentials(const std::filesystem::path& path, std::string& error) {
  BrokerCredentials credentials;
  std::filesystem::path file = path;
  std::error_code ignored;
  if (file.empty() && std::filesystem::exists(DefaultCredentialsPath(), ignored)) file = DefaultCredentialsPath();
  if (!file.empty()) {
    const auto text = ReadPrivateFile(file, error);
    if (!text || !ParseCredentials(*text, file, credentials, error)) return std::nullopt;
  }
  for (const Key& key : kKeys) {
    if (const char* value = std::getenv(key.variable); value != nullptr && *value != '\0') credentials.*(key.field) = value;
  }
  return credentials;
}
