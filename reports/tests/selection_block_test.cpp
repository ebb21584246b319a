// The printed Selection block from criteria rows as any writer left them: the stored forms
// (ISO dates, "True"/"False", an older installation's short dates) become what a reader reads.
#include "reports/filters/selection_block.h"

#include <gtest/gtest.h>

#include "reports/filters/criteria.h"
#include "testsupport/qt_print.h"

namespace orv::reports {
namespace {

using Rows = std::vector<CriterionRow>;

// Takes the name as Latin-1 and the value as UTF-8, so a case can spell a stored value with
// non-ASCII text.
CriterionRow Row(const char* name, const char* value) { return {QLatin1String(name), QString::fromUtf8(value)}; }

TEST(SelectionBlock, WhatEachStoredFormPrints) {
  struct Case {
    const char* what;
    // The report the block is printed for; the same stored rows print differently by key, e.g. key
    // 2 prints only the period's first day and key 3 prints nothing.
    int key;
    // `stored` is in whatever order a writer left it; `printed` is the exact expected order, e.g.
    // in the first case the date prints first although the zero-checks flag was stored first.
    Rows stored, printed;
  };
  const Case cases[] = {
      {"an ISO period, flags in their stored forms, a missing flag", 1,
       {Row(kCritZeroChecks, "True"), Row(kCritDate, "2016-11-01 - 2017-01-31"), Row(kCritOpenSessions, "y")},
       {Row(kCritDate, "01/11/2016 - 31/01/2017"), Row(kCritOpenSessions, "Yes"), Row(kCritZeroChecks, "Yes"),
        Row(kCritDetails, "No")}},
      {"a single-date report given a period prints its first day", 2,
       {Row(kCritDate, "2017-01-31 - 2017-01-31"), Row(kCritZeroChecks, "False")},
       {Row(kCritDate, "31/01/2017"), Row(kCritOpenSessions, "No"), Row(kCritZeroChecks, "No")}},
      {"an older installation's day-first period", 4, {Row(kCritDate, "01/11/2016 - 30/11/2016")},
       {Row(kCritDate, "01/11/2016 - 30/11/2016"), Row(kCritOpenSessions, "No"), Row(kCritZeroChecks, "No")}},
      {"a date text that cannot be read stands as it is", 4, {Row(kCritDate, "last week")},
       {Row(kCritDate, "last week"), Row(kCritOpenSessions, "No"), Row(kCritZeroChecks, "No")}},
      {"empty lists limit nothing; saved-filter codes are no criteria", 2048,
       {Row("DateRangID:", "3"), Row(kCritDate, "2017-01-01 - 2017-01-31"), Row(kCritCompanies, ""),
        Row(kCritBranches, "2,3"), Row(kCritDiscount, ""), Row(kCritCoupon, " "), Row(kCritZeroChecks, "True")},
       {Row(kCritDate, "01/01/2017 - 31/01/2017"), Row(kCritCompanies, "all"), Row(kCritBranches, "2,3"),
        Row(kCritCoupon, "all"), Row(kCritDiscount, "all"), Row(kCritOpenSessions, "No")}},
      {"a key no report has prints nothing", 3, {Row(kCritDate, "2017-01-01"), Row(kCritZeroChecks, "True")}, {}},
  };
  for (const Case& c : cases) {
    // Every case runs through the one assertion below, so the trace is what names the failing
    // case.
    SCOPED_TRACE(c.what);
    // Compares whole vectors, so a wrong order, an extra row or a missing row each fail the case.
    EXPECT_EQ(SelectionBlock(c.key, c.stored), c.printed);
  }
}

}  // namespace
}  // namespace orv::reports
