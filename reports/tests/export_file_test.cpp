// The exports of one run are written side by side: each file comes out as it does alone (the
// .xls to the byte, the PDF's text and word boxes as Qt lays out every text afresh), all writes
// run at once, and the first failure in order is the one reported.
#include <gtest/gtest.h>

#include <QFile>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "reporting/pdf_export.h"
#include "reporting/xls_export.h"
#include "reports/core/export_file.h"
#include "reports/filters/criteria.h"
#include "reports/tests/report_harness.h"
#include "testsupport/readers.h"

namespace orv::reports::test {
namespace {

constexpr int kDetailDiscounts = 4096;

QByteArray Bytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A run of branch detail discounts over three months exports .xls and PDF together; the same
// prepared pages exported one at a time, the PDF with every text laid out by Qt afresh, give the
// same .xls bytes and the same PDF text.
TEST(ExportsAtOnce, FilesMatchTheirOneAtATimeExports) {
  Program p(SmallChain(30));
  p.SetCriteria({{kCritDate, "01/11/2016 - 31/01/2017"}});
  TdmReport& m = p.modules.Module(kDetailDiscounts);
  m.ExportReport({kExportSpreadsheet, kExportPdf}, QDateTime(QDate(2016, 11, 1), QTime(0, 0)),
                 QDateTime(QDate(2017, 1, 31), QTime(23, 59, 59, 999)), QStringLiteral("Together"));
  const reporting::PreparedReport& pages = m.Report.prepared();
  ASSERT_GT(pages.pages.size(), 40u);
  const QString xls = p.MailFile(QStringLiteral("Alone.xls")), pdf = p.MailFile(QStringLiteral("Alone.pdf"));
  reporting::ExportXls(pages, xls);
  reporting::ExportPdf(pages, pdf, reporting::PdfTextShaping::ShapeEach);

  const QByteArray together = Bytes(p.MailFile(QStringLiteral("Together.xls")));
  ASSERT_FALSE(together.isEmpty());
  EXPECT_TRUE(together == Bytes(xls)) << "the .xls bytes differ";
  const QString text = testsupport::ReadPdfText(p.MailFile(QStringLiteral("Together.pdf")).toStdString());
  EXPECT_EQ(text, testsupport::ReadPdfText(pdf.toStdString()));
  EXPECT_TRUE(text.contains(QStringLiteral("Branch Detail Discounts")));
  EXPECT_TRUE(text.contains(QStringLiteral("discounted checks")));
  const QString boxes = testsupport::ReadPdfWordBoxes(p.MailFile(QStringLiteral("Together.pdf")).toStdString());
  EXPECT_TRUE(boxes == testsupport::ReadPdfWordBoxes(pdf.toStdString())) << "the word boxes differ";
}

// Each write waits until every write has started: they finish only if they run at once (a
// serial run would wait out the limit and fail).
TEST(ExportsAtOnce, AllWritesRunAtTheSameTime) {
  constexpr int kWrites = 3;
  std::mutex mutex;
  std::condition_variable changed;
  int started = 0;
  std::atomic<int> metTheOthers = 0;
  std::vector<std::function<void()>> writes;
  for (int i = 0; i < kWrites; ++i)
    writes.push_back([&] {
      std::unique_lock lock(mutex);
      ++started;
      changed.notify_all();
      if (changed.wait_for(lock, std::chrono::minutes(1), [&] { return started == kWrites; })) ++metTheOthers;
    });
  WriteAtOnce(writes);
  EXPECT_EQ(metTheOthers.load(), kWrites);
}

// Every write runs to its end whatever the others do; the error reported is the first in the
// order given, not the first to happen.
TEST(ExportsAtOnce, TheFirstFailureInOrderIsReportedAfterAllHaveRun) {
  const struct {
    std::vector<bool> fails;
    const char* reported;  // nullptr: none
  } cases[] = {
      {{false, false}, nullptr},
      {{true, false}, "write 0"},
      {{false, true}, "write 1"},
      {{true, true, true}, "write 0"},
      {{false, true, true}, "write 1"},
  };
  for (const auto& c : cases) {
    const size_t n = c.fails.size();
    std::mutex mutex;
    std::condition_variable changed;
    size_t ended = n;  // the writes from this one on have ended
    std::atomic<int> ran = 0;
    std::vector<std::function<void()>> writes;
    for (size_t i = 0; i < n; ++i)
      writes.push_back([&, i] {
        // The last write ends first, then the one before it: the later ones fail first.
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::minutes(1), [&] { return ended == i + 1; });
        ++ran;
        ended = i;
        changed.notify_all();
        if (c.fails[i]) throw ExportError(QStringLiteral("write %1").arg(i));
      });
    std::string reported;
    try {
      WriteAtOnce(writes);
    } catch (const ExportError& e) {
      reported = e.what();
    }
    EXPECT_EQ(ran.load(), static_cast<int>(c.fails.size()));
    EXPECT_EQ(reported, c.reported ? c.reported : "");
  }
}

}  // namespace
}  // namespace orv::reports::test
