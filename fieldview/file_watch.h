#pragma once
// Watches one scene file for changes on disk, as editors make them: written in place, or
// replaced by a new file renamed over it (which ends a watch on the old file, so the file's
// folder is watched too and the file watched again once it is back). A burst of events is
// one change; a change is reported only when the file's bytes differ from the last ones
// reported.

#include <QByteArray>
#include <QFileSystemWatcher>
#include <QString>
#include <QTimer>
#include <functional>

class FileWatch {
 public:
  FileWatch();
  // Watches path from now on (empty: nothing); its bytes now count as seen.
  void Watch(const QString& path);
  const QString& Path() const { return path_; }
  // The file's new bytes.
  std::function<void(const QByteArray& bytes)> Changed;

 private:
  void Check();
  void Rewatch();

  QFileSystemWatcher watcher_;
  QTimer settle_;
  QString path_;
  QByteArray seen_;
};
