/*
 * Checks the store of last-used report filters. A write of companies, branches and start time is
 * read back as the start time alone. The file holds three rows, Companies, Branches and StartTime,
 * as the data layer's loader sees them. A file that is empty, foreign, cut short or altered in one
 * byte reads as no value and is gone from disk afterwards.
 */
#include "reports/filters/last_used_filters.h"

#include <gtest/gtest.h>

#include <QFile>

#include "data/mem_dataset.h"
#include "testsupport/temp_folder.h"

namespace orv::reports {
namespace {

TEST(LastUsedFilters, TheStartTimeComesBackAndTheOtherRowsAreKept) {
  testsupport::TempFolder dir;
  EXPECT_EQ(ReadLastUsedStartTime(dir.qpath()), std::nullopt);  // no file yet
  WriteLastUsedFilters(dir.qpath(), {QStringLiteral("1,2"), QStringLiteral("3"), QStringLiteral("06:00 AM")});
  EXPECT_EQ(ReadLastUsedStartTime(dir.qpath()), QStringLiteral("06:00 AM"));
  // Empty company and branch values do not stop the start time from being stored and replacing the
  // earlier one.
  WriteLastUsedFilters(dir.qpath(), {QString(), QString(), QStringLiteral("11:00 PM")});
  EXPECT_EQ(ReadLastUsedStartTime(dir.qpath()), QStringLiteral("11:00 PM"));

  // The file holds the three named rows, read here through the data layer's own loader.
  WriteLastUsedFilters(dir.qpath(), {QStringLiteral("1,2"), QStringLiteral("3"), QStringLiteral("06:00 AM")});
  data::MemDataset table;
  table.LoadFromFile(dir.filePath(QLatin1String(kLastUsedFiltersFile)));
  std::vector<std::pair<QString, QString>> rows;
  // Rows are gathered in stored order, so the comparison below also checks that the rows keep the
  // order Companies, Branches, StartTime.
  for (table.First(); !table.Eof(); table.Next())
    rows.emplace_back(table.FieldByName(QStringLiteral("FilterName")).AsString(),
                      table.FieldByName(QStringLiteral("Values")).AsString());
  EXPECT_EQ(rows, (std::vector<std::pair<QString, QString>>{{QStringLiteral("Companies"), QStringLiteral("1,2")},
                                                            {QStringLiteral("Branches"), QStringLiteral("3")},
                                                            {QStringLiteral("StartTime"), QStringLiteral("06:00 AM")}}));
}

TEST(LastUsedFilters, AnUnreadableFileIsDeleted) {
  struct Case {
    const char* what;
    QByteArray bytes;
  } cases[] = {
      {"empty", QByteArray()},
      {"foreign", QByteArray("not a saved table at all")},
      {"cut short", QByteArray("ORVMEMDS\x01\x00", 10)},
  };
  testsupport::TempFolder dir;
  const QString path = dir.filePath(QLatin1String(kLastUsedFiltersFile));
  // Each case rewrites the same path, so the check that the file is gone shows that this read
  // removed it, not an earlier one.
  for (const Case& c : cases) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.bytes);
    f.close();
    EXPECT_EQ(ReadLastUsedStartTime(dir.qpath()), std::nullopt) << c.what;
    EXPECT_FALSE(QFile::exists(path)) << c.what;
  }
  // A good file with one byte changed fails its checksum.
  WriteLastUsedFilters(dir.qpath(), {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("06:00 AM")});
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  QByteArray bytes = f.readAll();
  // XOR with a nonzero mask always changes the byte, whatever its value, so the file differs from
  // its written form in exactly one place.
  bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x5A);
  // The same number of bytes is written back from the start, so the length is unchanged and only
  // that byte differs.
  f.seek(0);
  f.write(bytes);
  f.close();
  EXPECT_EQ(ReadLastUsedStartTime(dir.qpath()), std::nullopt);
  EXPECT_FALSE(QFile::exists(path));
}

}  // namespace
}  // namespace orv::reports
