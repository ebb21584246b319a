// The report engine reads an in-memory dataset's stored fields in place (storedColumn): each
// read must give what the dataset's own ValueAt gives, whatever the field's type, the value
// (nulls, dates, fractions, texts with blanks) and the view over the rows (appended, indexed,
// filtered).
#include <gtest/gtest.h>

#include <QDate>
#include <bit>
#include <functional>

#include "data/mem_dataset.h"
#include "reports/core/dataset_source.h"

namespace orv::reports {
namespace {

using data::FieldType;
using data::MemDataset;
using reporting::Value;

// Equal as the engine sees a value: kind, the number to the bit, the text and its nullness.
::testing::AssertionResult SameValue(const Value& got, const Value& want) {
  if (got.kind() == want.kind() && std::bit_cast<uint64_t>(got.toNumber()) == std::bit_cast<uint64_t>(want.toNumber()) &&
      got.text() == want.text() && got.text().isNull() == want.text().isNull())
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got kind " << static_cast<int>(got.kind()) << " \""
                                       << got.toText().toStdString() << "\", want kind "
                                       << static_cast<int>(want.kind()) << " \"" << want.toText().toStdString()
                                       << "\"";
}

struct Row {
  QVariant id, big, amount, paid, day, name;
};

// Nulls in every field, dates across the epoch and far from it, fractions, a negative zero,
// texts with trailing and leading blanks, an empty text.
const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {3, qlonglong{9007199254740993}, 12.345, true, QDate(2017, 3, 31), QStringLiteral("North  ")},
      {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
      {-7, qlonglong{-1}, -0.0, false, QDate(1899, 12, 30), QStringLiteral("")},
      {1, qlonglong{0}, 0.1 + 0.2, true, QDate(1899, 12, 29), QStringLiteral("  South")},
      {2, qlonglong{42}, 1e300, false, QDate(1, 1, 1), QStringLiteral("East \u00e9 ")},
      {3, qlonglong{7}, -2.5, QVariant(), QDate(2100, 2, 28), QStringLiteral("North  ")},
  };
  return rows;
}

class DatasetSourceColumns : public ::testing::Test {
 protected:
  void SetUp() override {
    ds_.AddField("ID", FieldType::Int32);
    ds_.AddField("Big", FieldType::Int64);
    ds_.AddField("Amount", FieldType::Float);
    ds_.AddField("Paid", FieldType::Boolean);
    ds_.AddField("Day", FieldType::Date);
    ds_.AddField("Name", FieldType::String, 20);
    ds_.CreateDataSet();
    for (const Row& r : Rows()) {
      ds_.Append();
      const QVariant values[] = {r.id, r.big, r.amount, r.paid, r.day, r.name};
      for (int f = 0; f < 6; ++f) ds_.field(f).SetValue(values[f]);
      ds_.Post();
    }
  }

  // Every field at every position of the current view, read both ways.
  void ExpectSameAsValueAt() {
    DatasetSource source("Data", ds_);
    ASSERT_GT(source.rowCount(), 0);
    for (int f = 0; f < ds_.FieldCount(); ++f) {
      const std::optional<reporting::StoredColumn> column = source.storedColumn(f);
      ASSERT_TRUE(column.has_value()) << "field " << f;
      ASSERT_EQ(column->rowCount, source.rowCount());
      for (int pos = 0; pos < source.rowCount(); ++pos)
        EXPECT_TRUE(SameValue(column->At(pos), Value::FromVariant(ds_.ValueAt(pos, f))))
            << "field " << ds_.field(f).name().toStdString() << ", position " << pos;
    }
  }

  MemDataset ds_{"Sales"};
};

TEST_F(DatasetSourceColumns, ReadInPlaceAsValueAtOverEveryView) {
  const struct {
    const char* view;
    std::function<void(MemDataset&)> apply;
  } views[] = {
      {"appended", [](MemDataset&) {}},
      {"indexed on a text", [](MemDataset& d) { d.SetIndexFieldNames("Name"); }},
      {"indexed on two fields", [](MemDataset& d) { d.SetIndexFieldNames("ID; Day"); }},
      {"filtered", [](MemDataset& d) { d.SetFilter([](const data::RowRef& r) { return r.Value("ID").toInt() != 1; }); }},
      {"indexed and filtered",
       [](MemDataset& d) {
         d.SetIndexFieldNames("Amount");
         d.SetFilter([](const data::RowRef& r) { return !r.Value("Paid").isNull(); });
       }},
  };
  for (const auto& v : views) {
    SCOPED_TRACE(v.view);
    ds_.SetFilter({});
    ds_.SetIndexFieldNames("");
    v.apply(ds_);
    ExpectSameAsValueAt();
  }
}

TEST_F(DatasetSourceColumns, LeftToValueWhenNotStoredAsRead) {
  DatasetSource source("Data", ds_);
  // A row being edited reads as its pending edit: only value() shows that.
  ds_.First();
  ds_.Edit();
  ds_.FieldByName("Name").SetAsString("Edited");
  EXPECT_FALSE(source.storedColumn(5).has_value());
  ds_.Cancel();
  EXPECT_TRUE(source.storedColumn(5).has_value());
  ds_.Close();
  EXPECT_FALSE(source.storedColumn(0).has_value());
}

TEST(DatasetSourceLookup, LookupFieldIsLeftToValue) {
  MemDataset companies("Companies");
  companies.AddField("CoID", FieldType::Int32);
  companies.AddField("CoName", FieldType::String, 20);
  companies.CreateDataSet();
  companies.Append();
  companies.FieldByName("CoID").SetAsInteger(1);
  companies.FieldByName("CoName").SetAsString("First");
  companies.Post();
  MemDataset sales("Sales");
  sales.AddField("CoID", FieldType::Int32);
  sales.AddLookupField("CoName", FieldType::String, 20, {{"CoID"}, &companies, {"CoID"}, "CoName"});
  sales.CreateDataSet();
  sales.Append();
  sales.FieldByName("CoID").SetAsInteger(1);
  sales.Post();
  DatasetSource source("Data", sales);
  EXPECT_TRUE(source.storedColumn(0).has_value());
  EXPECT_FALSE(source.storedColumn(1).has_value());
  EXPECT_EQ(source.value(0, 1).toString(), "First");
}

}  // namespace
}  // namespace orv::reports
