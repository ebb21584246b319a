// String columns of in-memory datasets keep each distinct text once; reads, edits, deletes
// and the index order must still see every row's own value.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "data/mem_column.h"
#include "data/mem_dataset.h"

namespace orv::data {
namespace {

int Sign(int c) { return (c > 0) - (c < 0); }

// The column against a vector of the same values: reads, null flags and row comparisons.
void ExpectColumnEquals(const Column& c, const std::vector<QVariant>& oracle) {
  ASSERT_EQ(c.size(), oracle.size());
  for (size_t i = 0; i < oracle.size(); ++i) {
    const bool null = !oracle[i].isValid();
    EXPECT_EQ(c.IsNull(i), null) << i;
    EXPECT_EQ(c.Get(i), oracle[i]) << i;
    if (!null) EXPECT_EQ(c.StringAt(i).isNull(), oracle[i].toString().isNull()) << i;
    for (size_t j = 0; j < oracle.size(); ++j) {
      const bool nj = !oracle[j].isValid();
      const int want = null || nj ? (static_cast<int>(!null) - static_cast<int>(!nj))
                                  : Sign(oracle[i].toString().compare(oracle[j].toString()));
      EXPECT_EQ(Sign(c.Compare(i, j)), want) << i << " vs " << j;
    }
  }
}

TEST(MemStringColumn, RepeatedNullAndEmptyTextsReadBackThroughEditsAndDeletes) {
  Column c(FieldType::String);
  std::vector<QVariant> oracle;
  const QVariant values[] = {QString("Ana"), QString("Bo"), QVariant(), QString(""), QString("Ana"),
                             QString("Ñandú"), QString("ana"), QString("Bo"), QVariant(), QString("")};
  for (const QVariant& v : values) {
    c.Append(v);
    oracle.push_back(v);
  }
  ExpectColumnEquals(c, oracle);
  // Edits to a new text, to a text other rows have, to null and to empty.
  const std::pair<size_t, QVariant> edits[] = {{0, QString("Zoe")}, {1, QString("Ana")}, {3, QVariant()},
                                               {2, QString("")}, {4, QString("Ana")}};
  for (const auto& [row, v] : edits) {
    c.Set(row, v);
    oracle[row] = v;
  }
  ExpectColumnEquals(c, oracle);
  c.Erase(1);
  oracle.erase(oracle.begin() + 1);
  ExpectColumnEquals(c, oracle);
  c.Clear();
  EXPECT_EQ(c.size(), 0u);
  c.Append(QString("Bo"));
  EXPECT_EQ(c.Get(0), QVariant(QString("Bo")));
}

// An index on a text field over many repeated names equals a stable sort by QString::compare.
TEST(MemStringColumn, IndexOnRepeatedTextsMatchesStableSort) {
  MemDataset ds("tblSubData");
  ds.AddField("CustName", FieldType::String, 22);
  ds.AddField("Seq", FieldType::Int32);
  ds.CreateDataSet();
  std::mt19937 rng(11);
  struct Row {
    QString name;
    int seq;
  };
  std::vector<Row> rows;
  for (int i = 0; i < 3000; ++i) {
    const QString name = QString("Customer %1").arg(rng() % 150);
    rows.push_back({name, i});
    ds.Append();
    ds.FieldByName("CustName").SetAsString(name);
    ds.FieldByName("Seq").SetAsInteger(i);
    ds.Post();
  }
  ds.SetIndexFieldNames("CustName");
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.name.compare(b.name) < 0; });
  size_t i = 0;
  for (ds.First(); !ds.Eof(); ds.Next(), ++i) {
    ASSERT_LT(i, rows.size());
    ASSERT_EQ(ds.FieldByName("CustName").AsString(), rows[i].name) << i;
    ASSERT_EQ(ds.FieldByName("Seq").AsInteger(), rows[i].seq) << i;
  }
  EXPECT_EQ(i, rows.size());
}

}  // namespace
}  // namespace orv::data
