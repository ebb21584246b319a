// A delete whose pack the other program prevented is packed by the console as soon as it can.
#include "console/tests/console_fixture.h"

#include <QVariantList>

namespace orv::console::testing {
namespace {

TEST(PendingPack, IsPackedOnceTheOtherProgramLetsGo) {
  Console c(/*withChain=*/false);
  ASSERT_TRUE(c.Start());
  PlantRow(c.Kq("Recipients.DBF"), {{"ID", 1}, {"NAME", QStringLiteral("Ann")}, {"EMAIL", QStringLiteral("ann@example.test")}});
  PlantRow(c.Kq("Recipients.DBF"), {{"ID", 2}, {"NAME", QStringLiteral("Bob")}, {"EMAIL", QStringLiteral("bob@example.test")}});
  auto engineHolds = xb::Table::Open(c.Kq("Recipients.DBF"), xb::OpenMode::Shared);
  data::DbfDataset& recipients = c.dm->tblRecipients;
  recipients.Open();
  ASSERT_TRUE(recipients.Locate(QStringLiteral("ID"), QVariantList{1}));
  recipients.Delete();
  ASSERT_TRUE(c.dm->HasPendingPack(recipients)) << "the pack had to wait";
  EXPECT_EQ(engineHolds->RecordCount(), 2u) << "the row is only marked deleted";
  engineHolds.reset();
  // The console's idle timer runs the pack; nothing else touches the table meanwhile.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !c.dm->HasPendingPack(recipients); }, 30000));
  EXPECT_EQ(xb::Table::Open(c.Kq("Recipients.DBF"), xb::OpenMode::Shared)->RecordCount(), 1u);
  const QJsonArray rows = ReadRows(c.Kq("Recipients.DBF"));
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0]["NAME"].toString().trimmed(), QStringLiteral("Bob"));
}

}  // namespace
}  // namespace orv::console::testing
