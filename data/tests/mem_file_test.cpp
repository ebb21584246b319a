// Saving and loading in-memory datasets, and files that must be refused without harm.
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <cstring>

#include "data/crc32.h"
#include "data/error.h"
#include "data/mem_dataset.h"
#include "data/mem_file.h"
#include "data/mem_file_format.h"
#include "testsupport/temp_folder.h"

namespace orv::data {
namespace {

void DefineAll(MemDataset& ds) {
  ds.AddField("I", FieldType::Int32);
  ds.AddField("L", FieldType::Int64);
  ds.AddField("F", FieldType::Float);
  ds.AddField("S", FieldType::String, 20);
  ds.AddField("D", FieldType::Date);
  ds.AddField("B", FieldType::Boolean);
}

// Three rows: extreme values, nulls everywhere, ordinary values with non-ASCII text.
void FillAll(MemDataset& ds) {
  const QVariantList rows[] = {
      {INT32_MIN, qlonglong(INT64_MAX), -0.1, QString("  padded  "), QDate(1, 1, 1), true},
      {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
      {7, qlonglong(-1), 1e300, QString::fromUtf8("Caf\xC3\xA9 \xF0\x9F\x8D\x95"), QDate(2026, 1, 15), false},
  };
  for (const QVariantList& r : rows) {
    ds.Append();
    for (int i = 0; i < r.size(); ++i) ds.field(i).SetValue(r[i]);
    ds.Post();
  }
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  return f.readAll();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

TEST(MemFileTest, RoundTripKeepsTypesValuesAndNulls) {
  testsupport::TempFolder dir;
  MemDataset out("tblSavedFilters");
  DefineAll(out);
  out.CreateDataSet();
  FillAll(out);
  out.SetIndexFieldNames("I");  // saved in append order whatever the index
  out.SaveToFile(dir.filePath("SavedFilters.dat"));

  MemDataset in("reader");  // no fields: takes the file's
  in.LoadFromFile(dir.filePath("SavedFilters.dat"));
  ASSERT_TRUE(in.active());
  ASSERT_EQ(in.FieldCount(), 6);
  EXPECT_EQ(in.field(3).size(), 20);
  ASSERT_EQ(in.RecordCount(), 3);
  out.SetIndexFieldNames("");
  for (int r = 0; r < 3; ++r)
    for (int f = 0; f < 6; ++f) {
      EXPECT_EQ(in.field(f).type(), out.field(f).type());
      EXPECT_EQ(in.StoredValueAt(r, f), out.StoredValueAt(r, f)) << "row " << r << " field " << f;
      EXPECT_EQ(in.StoredValueAt(r, f).isValid(), r != 1);
    }

  // A dataset with matching fields loads too; one without them refuses and stays as it was.
  MemDataset same("same");
  DefineAll(same);
  same.CreateDataSet();
  same.LoadFromFile(dir.filePath("SavedFilters.dat"));
  EXPECT_EQ(same.RecordCount(), 3);
  MemDataset other("other");
  other.AddField("FilterName", FieldType::String, 20);
  other.AddField("Values", FieldType::String, 255);
  other.CreateDataSet();
  other.Append();
  other.field(0).SetAsString("StartTime");
  other.Post();
  EXPECT_THROW(other.LoadFromFile(dir.filePath("SavedFilters.dat")), DatasetError);
  EXPECT_EQ(other.RecordCount(), 1);
  EXPECT_EQ(other.field(0).AsString(), "StartTime");
}

TEST(MemFileTest, SaveReplacesTheFileWhole) {
  testsupport::TempFolder dir;
  MemDataset ds("t");
  ds.AddField("S", FieldType::String, 10);
  ds.CreateDataSet();
  for (int i = 0; i < 100; ++i) {
    ds.Append();
    ds.field(0).SetAsString(QString::number(i));
    ds.Post();
  }
  ds.SaveToFile(dir.filePath("x.dat"));
  ds.EmptyDataSet();
  ds.SaveToFile(dir.filePath("x.dat"));
  MemDataset back("back");
  back.LoadFromFile(dir.filePath("x.dat"));
  EXPECT_EQ(back.RecordCount(), 0);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // no temporary left
  EXPECT_THROW(ds.SaveToFile(dir.filePath("missing/folder/x.dat")), DatasetError);
}

// Bytes with a correct checksum, so that the parser itself must catch the damage.
QByteArray Sealed(QByteArray body) {
  const uint32_t crc = Crc32(0, body.constData(), static_cast<size_t>(body.size()));
  for (int i = 0; i < 4; ++i) body.append(static_cast<char>((crc >> (8 * i)) & 0xFF));
  return body;
}

QByteArray Header(uint16_t version, uint32_t fields) {
  QByteArray b(memfile::kMagic, sizeof memfile::kMagic);
  b.append(static_cast<char>(version & 0xFF)).append(static_cast<char>(version >> 8)).append(2, '\0');
  for (int i = 0; i < 4; ++i) b.append(static_cast<char>((fields >> (8 * i)) & 0xFF));
  return b;
}

QByteArray U32(uint32_t v) {
  QByteArray b;
  for (int i = 0; i < 4; ++i) b.append(static_cast<char>((v >> (8 * i)) & 0xFF));
  return b;
}

// One Int32 field "I": type 1, size 0, name length 1.
QByteArray OneIntField() { return QByteArray("\x01", 1) + U32(0) + QByteArray("\x01\x00I", 3); }

TEST(MemFileTest, RefusesDamagedFilesWithAClearError) {
  testsupport::TempFolder dir;
  MemDataset good("good");
  DefineAll(good);
  good.CreateDataSet();
  FillAll(good);
  good.SaveToFile(dir.filePath("good.dat"));
  const QByteArray valid = ReadAll(dir.filePath("good.dat"));

  struct Case {
    const char* title;
    QByteArray bytes;
    const char* message;  // part of the error text
  };
  std::vector<Case> cases = {
      {"empty", {}, "wrong magic"},
      {"foreign", QByteArray("PK\x03\x04 this is a zip"), "wrong magic"},
      {"magic only", QByteArray(memfile::kMagic, 8), "truncated"},
      {"newer version", Sealed(Header(2, 1)), "unsupported version 2"},
      {"flipped byte", [&] { QByteArray b = valid; b[b.size() / 2] = static_cast<char>(b[b.size() / 2] ^ 0x20); return b; }(), "checksum"},
      {"cut short", valid.left(valid.size() - 9), "checksum"},
      {"extra bytes", valid + QByteArray("xx"), "checksum"},
      {"no fields", Sealed(Header(1, 0) + U32(0)), "bad field count"},
      {"unknown type", Sealed(Header(1, 1) + QByteArray("\x09", 1) + U32(0) + QByteArray("\x01\x00I", 3) + U32(0)), "unknown field type 9"},
      {"huge row count", Sealed(Header(1, 1) + OneIntField() + U32(0xFFFFFFFF)), "exceeds the data"},
      {"rows cut", Sealed(Header(1, 1) + OneIntField() + U32(2) + QByteArray("\x00\x05\x00\x00\x00\x00", 6)), "truncated"},
      {"bad null flag", Sealed(Header(1, 1) + OneIntField() + U32(1) + QByteArray("\x07\x00\x00\x00\x00", 5)), "bad null flag"},
      {"trailing bytes", Sealed(Header(1, 1) + OneIntField() + U32(1) + QByteArray("\x01\x01", 2)), "unexpected bytes"},
      {"duplicate field", Sealed(Header(1, 2) + OneIntField() + OneIntField() + U32(0)), "duplicate field"},
      {"string longer than its field",
       Sealed(Header(1, 1) + QByteArray("\x04", 1) + U32(2) + QByteArray("\x01\x00S", 3) + U32(1) + QByteArray("\x00", 1) + U32(3) + "abc"),
       "longer than its size"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    WriteAll(dir.filePath("bad.dat"), c.bytes);
    MemDataset ds("tblSavedFilters");
    ds.AddField("I", FieldType::Int32);
    ds.CreateDataSet();
    ds.Append();
    ds.field(0).SetAsInteger(42);
    ds.Post();
    try {
      ds.LoadFromFile(dir.filePath("bad.dat"));
      ADD_FAILURE() << "loaded";
    } catch (const DatasetError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("bad.dat"), std::string::npos) << e.what();
    }
    EXPECT_EQ(ds.RecordCount(), 1);  // unchanged
    EXPECT_EQ(ds.field(0).AsInteger(), 42);
  }
  EXPECT_THROW(ReadMemFile(dir.filePath("none.dat")), DatasetError);
}

// Every prefix of a valid file, and every single-byte change, is refused (never a crash).
TEST(MemFileTest, EveryTruncationAndEveryByteFlipIsRefused) {
  testsupport::TempFolder dir;
  MemDataset ds("t");
  DefineAll(ds);
  ds.CreateDataSet();
  FillAll(ds);
  ds.SaveToFile(dir.filePath("t.dat"));
  const QByteArray valid = ReadAll(dir.filePath("t.dat"));
  EXPECT_EQ(ParseMemFile(valid, "t").rows, 3u);
  for (qsizetype n = 0; n < valid.size(); ++n) EXPECT_THROW(ParseMemFile(valid.left(n), "t"), DatasetError) << n;
  for (qsizetype i = 0; i < valid.size(); ++i) {
    QByteArray b = valid;
    b[i] = static_cast<char>(b[i] ^ 0x01);
    EXPECT_THROW(ParseMemFile(b, "t"), DatasetError) << i;
  }
}

}  // namespace
}  // namespace orv::data

// The fuzzer starts from these saved datasets: each must be whole, so that its mutations reach
// the parser past the checksum.
TEST(MemFileSeeds, TheFuzzCorpusHoldsWholeSavedDatasets) {
  const QDir corpus(QStringLiteral(ORV_SOURCE_DIR "/fuzz/corpus/memfile"));
  const QStringList seeds = corpus.entryList({QStringLiteral("*.dat")}, QDir::Files);
  ASSERT_GE(seeds.size(), 3);
  for (const QString& seed : seeds) {
    SCOPED_TRACE(seed.toStdString());
    QFile f(corpus.filePath(seed));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_NO_THROW(orv::data::ParseMemFile(f.readAll(), seed));
  }
}
