#pragma once
// TdmDeliveryChargereportperresturant (report key 0x40000): per branch and month of the
// period start's year, the delivery charges taken, split into in-zone charges (equal to the
// branch's standard charge, the first DCHRG_AMT of DCHRG.DBF) and out-of-zone charges (any other
// amount), with the year's sums. A branch whose delivery item (DREF_NO of KQDB/ESTBCONFIG.DBF)
// is set takes its charges from the RAW_PRICE of that item's sale lines; any other branch from
// the checks' AUTO_GRAT. Amounts are compared in whole cents.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <unordered_map>

#include "xbase/options.h"

namespace orv::reports {

class TdmReport;
struct ReportContext;
class RunWarnings;

// Branch number -> its delivery item number, from the live rows of ESTBCONFIG.DBF in `folder`
// (a later row of the same branch wins). A missing table gives none; an unreadable one gives
// none and a warning.
std::unordered_map<int32_t, int32_t> ReadDeliveryItems(const std::filesystem::path& folder,
                                                       const xb::Options& options, RunWarnings& warnings);

// The module (TdmDeliveryChargereportperresturant), its fields added and its template loaded.
std::unique_ptr<TdmReport> MakeDeliveryChargereportperresturant(ReportContext& ctx);

}  // namespace orv::reports
