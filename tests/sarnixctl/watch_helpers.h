// Reading what `sarnixctl watch` prints: its JSON lines, waited for while the program runs.
#pragma once

#include <QJsonObject>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

// The file's complete lines.
std::vector<std::string> CompleteLines(const std::filesystem::path& path);
// Waits (bounded) until the file holds at least `count` complete lines.
bool WaitForLines(const std::filesystem::path& path, std::size_t count,
                  std::chrono::seconds limit = std::chrono::seconds(30));
// One line as a JSON object; an empty object (and a failed expectation) for anything else.
QJsonObject ParseLine(const std::string& line);
