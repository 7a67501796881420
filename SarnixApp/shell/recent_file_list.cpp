/*
 * Holds up to four document paths, newest first, and copies them to and from the profile group as
 * keys File1 to File4, File1 being the newest.
 */
#include "SarnixApp/shell/recent_file_list.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

constexpr const char* kSection = "Recent File List";

// Keys are numbered from one: index 0 gives "File1".
QString EntryKey(int index) { return QStringLiteral("File%1").arg(index + 1); }

}  // namespace

void RecentFileList::Read(QSettings& profile) {
  entries_.clear();
  profile.beginGroup(QLatin1String(kSection));
  for (int index = 0; index < kSize; ++index) {
    const QString path = profile.value(EntryKey(index)).toString();
    // Empty keys and repeats are skipped, so File1=a, File2 empty, File3=a, File4=b reads as [a,
    // b].
    if (!path.isEmpty() && !entries_.contains(path)) entries_.append(path);
  }
  profile.endGroup();
}

void RecentFileList::Write(QSettings& profile) const {
  // Removing the group first drops keys a longer earlier list left behind, such as File3 and File4
  // when only two entries remain.
  profile.remove(QLatin1String(kSection));
  profile.beginGroup(QLatin1String(kSection));
  for (int index = 0; index < entries_.size(); ++index) profile.setValue(EntryKey(index), entries_[index]);
  profile.endGroup();
}

void RecentFileList::Add(const QString& path) {
  // A cleaned absolute path makes "docs/../x.sarnix" and its absolute form one entry.
  const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  entries_.removeAll(absolute);
  entries_.prepend(absolute);
  while (entries_.size() > kSize) entries_.removeLast();
}

void RecentFileList::Remove(int index) {
  // An index outside the list changes nothing.
  if (index >= 0 && index < entries_.size()) entries_.removeAt(index);
}
