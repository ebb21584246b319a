#pragma once
// TdmSalesByVal (report key 256): per branch the period's checks counted in eleven bands of
// check total. The ten limits are the Val of records 1 to 10 of the headquarters table
// SVALS.DBF: band 1 is TOTAL <= V1, band n (2 to 10) V(n-1) < TOTAL <= Vn, band 11 TOTAL > V10.
// Each band is tested on its own, so with limits that do not rise a check can fall in no band
// or in two (such limits are reported as a run warning).
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "xbase/options.h"

namespace orv::reports {

class TdmReport;
struct ReportContext;
class RunWarnings;

constexpr int kValueBands = 11;
using BandLimits = std::array<int64_t, kValueBands - 1>;  // V1 .. V10, whole currency units

// V1 .. V10 from SVALS.DBF in `folder`: the Val of the live record numbered n, 0 for a record
// number without a live record. A missing or unreadable table gives ten zeros; that, records
// past the tenth and limits that do not rise go into `warnings`.
BandLimits ReadBandLimits(const std::filesystem::path& folder, const xb::Options& options, RunWarnings& warnings);

// Whether a check of `totalCents` falls in band `band` (1 to 11) under `limits`.
bool InBand(int64_t totalCents, int band, const BandLimits& limits);

// The module (TdmSalesByVal), its fields added and its template loaded.
std::unique_ptr<TdmReport> MakeSalesByVal(ReportContext& ctx);

}  // namespace orv::reports
