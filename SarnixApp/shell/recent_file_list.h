// The most-recently-used documents (4 entries) under the profile's "Recent File List", newest
// first, each path once.
#pragma once

#include <QString>
#include <QStringList>

class QSettings;

class RecentFileList {
 public:
  static constexpr int kSize = 4;

  void Read(QSettings& profile);
  void Write(QSettings& profile) const;

  // Puts the path first (moving it up if listed); the oldest entry drops out of a full list.
  void Add(const QString& path);
  void Remove(int index);
  const QStringList& Entries() const { return entries_; }

 private:
  QStringList entries_;
};
