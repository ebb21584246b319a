#include "store/smtp_secret.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <cerrno>
#include <cstring>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "data/database.h"
#include "fileio/whole_file.h"
#include "store/error.h"

namespace orv::store {

namespace {

constexpr qsizetype kMaxSecretBytes = 4096;
constexpr mode_t kPrivateMode = 0600;
constexpr mode_t kGroupReadMode = 0640;  // also the widest mode a read accepts
constexpr uid_t kRootUid = 0;

QString PathText(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

StoreError SysError(const QString& what, const std::filesystem::path& p) {
  return StoreError(QStringLiteral("Cannot %1 the SMTP password file %2: %3").arg(what, PathText(p), QString::fromLocal8Bit(std::strerror(errno))));
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

QString UserName(uid_t uid) {
  const passwd* pw = ::getpwuid(uid);
  return pw ? QStringLiteral("%1 (uid %2)").arg(QString::fromLocal8Bit(pw->pw_name)).arg(uid) : QStringLiteral("uid %1").arg(uid);
}

QString GroupName(gid_t gid) {
  const group* gr = ::getgrgid(gid);
  return gr ? QStringLiteral("%1 (gid %2)").arg(QString::fromLocal8Bit(gr->gr_name)).arg(gid) : QStringLiteral("gid %1").arg(gid);
}

bool InMyGroups(gid_t gid) {
  if (gid == ::getegid()) return true;
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<size_t>(count));
  const int got = ::getgroups(count, groups.data());
  for (int i = 0; i < got; ++i)
    if (groups[static_cast<size_t>(i)] == gid) return true;
  return false;
}

// Refuses a file whose owner or mode the rules of smtp_secret.h do not allow.
void CheckOwnerAndMode(const struct stat& st, const std::filesystem::path& file) {
  const QString name = PathText(file);
  if (!S_ISREG(st.st_mode)) throw StoreError(QStringLiteral("The SMTP password file %1 is not a regular file").arg(name));
  const mode_t mode = st.st_mode & 07777;
  if ((mode & S_IRWXO) != 0)
    throw StoreError(QStringLiteral("The SMTP password file %1 has mode %2, which other users may read, write or run; "
                                    "only mode 0640 at most is allowed: owner read and write, group read (chmod 640, or 600)")
                         .arg(name, QString::number(mode, 8).rightJustified(4, u'0')));
  if ((mode & ~kGroupReadMode) != 0)
    throw StoreError(QStringLiteral("The SMTP password file %1 has mode %2; only mode 0640 at most is allowed: owner "
                                    "read and write, group read, no execute (chmod 640, or 600)")
                         .arg(name, QString::number(mode, 8).rightJustified(4, u'0')));
  if (st.st_uid == ::geteuid() || st.st_uid == kRootUid) return;
  if ((mode & S_IRGRP) != 0 && InMyGroups(st.st_gid)) return;  // shared with this user through its group
  throw StoreError(QStringLiteral("The SMTP password file %1 belongs to %2, which is neither the user running this "
                                  "program (%3) nor root, and is not shared with this user through a group (chgrp "
                                  "to a group of both users, chmod 640)")
                       .arg(name, UserName(st.st_uid), UserName(::geteuid())));
}

}  // namespace

std::filesystem::path SmtpSecretPath(const data::Database& ownTables) {
  return ownTables.TablePath(QLatin1String(kSmtpSecretFile));
}

QString ReadSmtpPassword(const std::filesystem::path& file) {
  // O_NONBLOCK: a FIFO planted under the name must not hang the program before fstat refuses it.
  Fd fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT) return {};
    if (errno == ELOOP)
      throw StoreError(QStringLiteral("The SMTP password file %1 is a symbolic link; it must be a regular file").arg(PathText(file)));
    throw SysError(QStringLiteral("open"), file);
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) throw SysError(QStringLiteral("examine"), file);
  CheckOwnerAndMode(st, file);
  if (st.st_size > kMaxSecretBytes) throw StoreError(QStringLiteral("The SMTP password file %1 is too large").arg(PathText(file)));
  QByteArray bytes(static_cast<qsizetype>(st.st_size), '\0');
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t r = ::read(fd.get(), bytes.data() + done, static_cast<size_t>(bytes.size() - done));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) throw SysError(QStringLiteral("read"), file);
    if (r == 0) break;
    done += r;
  }
  bytes.truncate(done);
  return QString::fromUtf8(bytes);
}

void WriteSmtpPassword(const std::filesystem::path& file, const QString& password) {
  if (password.isEmpty()) {
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) throw SysError(QStringLiteral("remove"), file);
    fileio::SyncFolder(file.parent_path());
    return;
  }
  const QByteArray bytes = password.toUtf8();
  // A group that could read the old file keeps reading the new one. A first file is shared with
  // the group of a set-group-ID folder (chmod g+s): the installation's way of saying that what
  // is made there belongs to the group the console and the scheduled runs share.
  std::optional<gid_t> sharedGroup;
  struct stat old {};
  struct stat folder {};
  if (::lstat(file.c_str(), &old) == 0) {
    if (S_ISREG(old.st_mode) && (old.st_mode & S_IRGRP) != 0) sharedGroup = old.st_gid;
  } else if (::stat(file.parent_path().c_str(), &folder) == 0 && (folder.st_mode & S_ISGID) != 0) {
    sharedGroup = folder.st_gid;
  }
  std::random_device rd;
  std::filesystem::path tmp;
  int raw = -1;
  for (int attempt = 0; raw < 0; ++attempt) {
    tmp = file;
    tmp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(rd());
    raw = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPrivateMode);
    if (raw < 0 && (errno != EEXIST || attempt > 20)) throw SysError(QStringLiteral("create"), tmp);
  }
  Fd fd(raw);
  try {
    if (sharedGroup && ::fchown(fd.get(), static_cast<uid_t>(-1), *sharedGroup) != 0)
      throw StoreError(QStringLiteral("Cannot give the new SMTP password file %1 the group %2 of the old one, so that "
                                      "group could no longer read it: %3 (the user writing it must be a member of that group)")
                           .arg(PathText(file), GroupName(*sharedGroup), QString::fromLocal8Bit(std::strerror(errno))));
    // Whatever the umask left.
    if (::fchmod(fd.get(), sharedGroup ? kGroupReadMode : kPrivateMode) != 0) throw SysError(QStringLiteral("protect"), tmp);
    qsizetype done = 0;
    while (done < bytes.size()) {
      const ssize_t w = ::write(fd.get(), bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) throw SysError(QStringLiteral("write"), tmp);
      done += w;
    }
    if (::fsync(fd.get()) != 0) throw SysError(QStringLiteral("flush"), tmp);
    if (::close(fd.release()) != 0) throw SysError(QStringLiteral("close"), tmp);
    if (::rename(tmp.c_str(), file.c_str()) != 0) throw SysError(QStringLiteral("replace"), file);
  } catch (...) {
    ::unlink(tmp.c_str());
    throw;
  }
  fileio::SyncFolder(file.parent_path());
}

}  // namespace orv::store
