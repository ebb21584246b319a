#include "store/smtp_secret.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <cerrno>
#include <cstring>
#include <random>
#include <utility>

#include "data/database.h"
#include "store/error.h"

namespace orv::store {

namespace {

constexpr qsizetype kMaxSecretBytes = 4096;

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

void SyncFolder(const std::filesystem::path& folder) {
  const int dfd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return;
  ::fsync(dfd);  // best effort: some file systems refuse to flush folders
  ::close(dfd);
}

}  // namespace

std::filesystem::path SmtpSecretPath(const data::Database& ownTables) {
  return ownTables.TablePath(QLatin1String(kSmtpSecretFile));
}

QString ReadSmtpPassword(const std::filesystem::path& file) {
  Fd fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT) return {};
    throw SysError(QStringLiteral("open"), file);
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) throw SysError(QStringLiteral("examine"), file);
  if (!S_ISREG(st.st_mode)) throw StoreError(QStringLiteral("The SMTP password file %1 is not a regular file").arg(PathText(file)));
  if (st.st_uid != ::geteuid())
    throw StoreError(QStringLiteral("The SMTP password file %1 belongs to another user").arg(PathText(file)));
  if ((st.st_mode & 077) != 0)
    throw StoreError(QStringLiteral("The SMTP password file %1 can be read by other users; allow its owner only (chmod 600)").arg(PathText(file)));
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
    SyncFolder(file.parent_path());
    return;
  }
  const QByteArray bytes = password.toUtf8();
  std::random_device rd;
  std::filesystem::path tmp;
  int raw = -1;
  for (int attempt = 0; raw < 0; ++attempt) {
    tmp = file;
    tmp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(rd());
    raw = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (raw < 0 && (errno != EEXIST || attempt > 20)) throw SysError(QStringLiteral("create"), tmp);
  }
  Fd fd(raw);
  try {
    if (::fchmod(fd.get(), 0600) != 0) throw SysError(QStringLiteral("protect"), tmp);  // whatever the umask left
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
  SyncFolder(file.parent_path());
}

}  // namespace orv::store
