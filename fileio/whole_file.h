#pragma once
// A file that appears under its name whole or not at all. The bytes go to a temporary file in
// the same folder; commit() flushes them, syncs, closes and renames, and reports any failure on
// the way (a full disk, a file-size limit, a short write, a failed close), so a caller never
// publishes a cut-off file. Unlike QSaveFile, a failure of the final flush is never lost.
#include <QIODevice>
#include <QString>
#include <filesystem>

namespace orv::fileio {

class WholeFile : public QIODevice {
 public:
  // `path` is where commit() publishes the file; an existing file there is replaced then.
  explicit WholeFile(QString path);
  // A file that was not committed is removed with its temporary; the target is left untouched.
  ~WholeFile() override;
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;

  // Creates the temporary beside the target. REQUIRES mode is WriteOnly (Truncate allowed).
  // Returns false with errorString() set when the folder refuses it.
  bool open(OpenMode mode) override;
  // Writes what is buffered, syncs, closes and renames the temporary onto the target; a file it
  // replaces passes its group and mode on (without the group's rights when the group cannot
  // be kept), a new one gets 0666 less the umask. Returns
  // false with errorString() set after any failure since open(); the target is then unchanged.
  bool commit();
  // Drops the temporary; the target is unchanged. The device is closed afterwards.
  void cancelWriting();

  const QString& fileName() const { return path_; }
  bool isSequential() const override { return true; }

 protected:
  qint64 readData(char* data, qint64 maxlen) override;
  qint64 writeData(const char* data, qint64 len) override;

 private:
  bool Flush();
  void KeepPredecessorsAccess();
  void Fail(const QString& what, int error);
  void Discard();

  QString path_;
  QByteArray tmp_;  // the temporary's path, encoded for the file system
  int fd_ = -1;
  QByteArray buffer_;
  bool failed_ = false;
};

// Writes `bytes` as the file `path` through WholeFile. Returns false and sets *error (when
// given) to a message naming the file when anything fails; the target is then unchanged.
bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Makes renames and links inside `folder` ("" is the current folder) durable. Best effort: some
// file systems refuse to sync a folder, which is harmless.
void SyncFolder(const std::filesystem::path& folder);

// Makes a write past a file-size limit fail with an error (EFBIG) instead of ending the process
// with SIGXFSZ. Programs call it once at start.
void IgnoreFileSizeSignal();

}  // namespace orv::fileio
