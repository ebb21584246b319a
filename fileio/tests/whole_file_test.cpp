#include "fileio/whole_file.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "testsupport/process.h"
#include "testsupport/temp_folder.h"

namespace orv::fileio {
namespace {

QByteArray Pattern(int size) {
  QByteArray b(size, '\0');
  for (int i = 0; i < size; ++i) b[i] = static_cast<char>('a' + i % 26);
  return b;
}

QByteArray Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QStringList Entries(const QString& folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }

TEST(WholeFile, CommitPublishesTheBytesAndLeavesNoTemporary) {
  testsupport::TempFolder dir;
  const QString path = dir.filePath(QStringLiteral("Sales.pdf"));
  for (int size : {0, 1, 65535, 65536, 200001}) {
    SCOPED_TRACE(size);
    const QByteArray bytes = Pattern(size);
    WholeFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // In uneven pieces, as a PDF writer hands them over.
    for (int at = 0; at < size; at += 777) ASSERT_EQ(f.write(bytes.mid(at, 777)), qMin(777, size - at));
    ASSERT_TRUE(f.commit()) << f.errorString().toStdString();
    EXPECT_EQ(Read(path), bytes);
    EXPECT_EQ(Entries(dir.qpath()), QStringList{QStringLiteral("Sales.pdf")});
  }
}

TEST(WholeFile, ACutOffWriteIsNeverPublished) {
  // Each case runs under a 4096-byte file-size limit: the write past it fails (EFBIG), and the
  // file that was there before stays as it was.
  struct Case {
    const char* name;
    int size;          // bytes written
    bool oldFile;      // a file of that name exists before
    bool expectOk;
  } cases[] = {
      {"fits the limit", 4000, false, true},
      {"past the limit in the final flush", 7168, false, false},
      {"past the limit in a middle flush", 300000, false, false},
      {"past the limit over an older file", 7168, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempFolder dir;
    const QString path = dir.filePath(QStringLiteral("Sales.xls"));
    const QByteArray old("an older export");
    if (c.oldFile) ASSERT_TRUE(WriteWholeFile(path, old));
    const QByteArray bytes = Pattern(c.size);
    const int status = testsupport::RunUnderFileSizeLimit(4096, [&] {
      QString error;
      const bool ok = WriteWholeFile(path, bytes, &error);
      if (!ok && !error.contains(path)) return 3;  // the message names the file
      return ok ? 0 : 1;
    });
    EXPECT_EQ(status, c.expectOk ? 0 : 1);
    if (c.expectOk) EXPECT_EQ(Read(path), bytes);
    else if (c.oldFile) EXPECT_EQ(Read(path), old);
    else EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(Entries(dir.qpath()).size(), c.expectOk || c.oldFile ? 1 : 0) << Entries(dir.qpath()).join(',').toStdString();
  }
}

TEST(WholeFile, AFileNeverCommittedLeavesTheTargetAlone) {
  testsupport::TempFolder dir;
  const QString path = dir.filePath(QStringLiteral("Weekly.pdf"));
  ASSERT_TRUE(WriteWholeFile(path, "before"));
  {
    WholeFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Pattern(100000));
  }
  {
    WholeFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.cancelWriting();
    EXPECT_FALSE(f.commit());
  }
  EXPECT_EQ(Read(path), QByteArray("before"));
  EXPECT_EQ(Entries(dir.qpath()), QStringList{QStringLiteral("Weekly.pdf")});
}

TEST(WholeFile, AMissingFolderIsAClearError) {
  testsupport::TempFolder dir;
  const QString path = dir.filePath(QStringLiteral("no/such/folder/Sales.pdf"));
  WholeFile f(path);
  EXPECT_FALSE(f.open(QIODevice::WriteOnly));
  EXPECT_TRUE(f.errorString().contains(path)) << f.errorString().toStdString();
  EXPECT_FALSE(f.commit());
  QString error;
  EXPECT_FALSE(WriteWholeFile(path, "x", &error));
  EXPECT_TRUE(error.contains(QStringLiteral("cannot create"))) << error.toStdString();
}

TEST(WholeFile, OnlyWritingIsOffered) {
  testsupport::TempFolder dir;
  WholeFile f(dir.filePath(QStringLiteral("a")));
  EXPECT_FALSE(f.open(QIODevice::ReadWrite));
  EXPECT_FALSE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(Entries(dir.qpath()).isEmpty());
}

// Sets the process's umask for one scope.
class UmaskScope {
 public:
  explicit UmaskScope(mode_t mask) : old_(::umask(mask)) {}
  ~UmaskScope() { ::umask(old_); }

 private:
  mode_t old_;
};

// A group the file may be given other than the user's own: any group for root, else a
// supplementary group of the user; the user's own group when there is none.
gid_t OtherGroup() {
  if (::geteuid() == 0) return ::getegid() + 4242;
  std::vector<gid_t> groups(static_cast<size_t>(::getgroups(0, nullptr)));
  groups.resize(static_cast<size_t>(::getgroups(static_cast<int>(groups.size()), groups.data())));
  for (gid_t g : groups)
    if (g != ::getegid()) return g;
  return ::getegid();
}

struct stat StatOf(const QString& path) {
  struct stat st {};
  EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
  return st;
}

TEST(WholeFile, AReplacedFileKeepsItsModeAndGroup) {
  // Under a strict umask a new file is the owner's alone; one replacing an older file keeps
  // what the older one allowed, so a reader of that group (the mail engine) still reads it.
  testsupport::TempFolder dir;
  const UmaskScope strict(077);
  const gid_t group = OtherGroup();
  struct Case {
    const char* name;
    mode_t oldMode;  // 0: no file before
    mode_t expected;
  };
  for (const Case c : {Case{"BranchSales.fr3", 0640, 0640}, Case{"Shared.fr3", 0664, 0664},
                       Case{"ReadOnly.fr3", 0440, 0440}, Case{"New.fr3", 0, 0600}}) {
    SCOPED_TRACE(c.name);
    const QString path = dir.filePath(QString::fromLatin1(c.name));
    if (c.oldMode != 0) {
      ASSERT_TRUE(WriteWholeFile(path, "old"));
      ASSERT_EQ(::chown(QFile::encodeName(path).constData(), static_cast<uid_t>(-1), group), 0);
      ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.oldMode), 0);
    }
    QString error;
    ASSERT_TRUE(WriteWholeFile(path, "new", &error)) << error.toStdString();
    EXPECT_EQ(Read(path), QByteArray("new"));
    const struct stat st = StatOf(path);
    EXPECT_EQ(st.st_mode & 07777, c.expected) << std::oct << (st.st_mode & 07777);
    EXPECT_EQ(st.st_gid, c.oldMode != 0 ? group : ::getegid());
  }
}

}  // namespace
}  // namespace orv::fileio
