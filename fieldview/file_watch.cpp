#include "fieldview/file_watch.h"

#include <QFile>
#include <QFileInfo>

namespace {

constexpr int kSettleMilliseconds = 60;  // events closer than this are one save

bool ReadAll(const QString& path, QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  bytes = file.readAll();
  return true;
}

}  // namespace

FileWatch::FileWatch() {
  settle_.setSingleShot(true);
  settle_.setInterval(kSettleMilliseconds);
  QObject::connect(&settle_, &QTimer::timeout, &watcher_, [this] { Check(); });
  QObject::connect(&watcher_, &QFileSystemWatcher::fileChanged, &watcher_,
                   [this](const QString&) { settle_.start(); });
  QObject::connect(&watcher_, &QFileSystemWatcher::directoryChanged, &watcher_,
                   [this](const QString&) { settle_.start(); });
}

void FileWatch::Watch(const QString& path) {
  if (!watcher_.files().isEmpty()) watcher_.removePaths(watcher_.files());
  if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
  path_ = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
  seen_.clear();
  if (path_.isEmpty()) return;
  ReadAll(path_, seen_);
  watcher_.addPath(QFileInfo(path_).absolutePath());
  Rewatch();
}

// A file renamed over the watched one is a new file: watched again by its name.
void FileWatch::Rewatch() {
  if (!watcher_.files().contains(path_) && QFileInfo::exists(path_)) watcher_.addPath(path_);
}

void FileWatch::Check() {
  Rewatch();
  QByteArray bytes;
  if (!ReadAll(path_, bytes)) return;  // gone for now: a rename over it comes next
  if (bytes == seen_) return;
  seen_ = bytes;
  if (Changed) Changed(bytes);
}
