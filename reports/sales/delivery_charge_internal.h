#pragma once
// TdmDeliveryChargereportperresturant, the module behind delivery_charge.h: its fields and what it
// keeps while it collects, for its source file and its tests (callers make it through
// delivery_charge.h).
#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "reports/sales/delivery_charge.h"
#include "reports/core/collection_frame.h"
#include "reports/core/report_module.h"

namespace orv::reports {

class TdmDeliveryChargereportperresturant : public TdmReport, private BranchWorks {
 public:
  // DataModuleCreate: the base step, InZone1, OutZone1 ... InZone12, OutZone12, InZone0,
  // OutZone0 and the (unused) detail and totals fields, then "Deliverychargeperresturant.fr3".
  explicit TdmDeliveryChargereportperresturant(ReportContext& ctx);

 protected:
  // Reads the delivery items, then runs the frame over January to December of the period
  // start's year; rows ordered on BranchID.
  void CollectDataExecute(const CollectionRun& run) override;
  void ReleaseCollection() noexcept override;

 private:
  struct Zones {
    double in = 0, out = 0;
  };

  using Year = std::array<Zones, 12>;
  class BranchWork;
  std::unique_ptr<FrameModule> NewBranchWork(RunWarnings& warnings) override;
  void WriteBranch(const Branch& branch, const Year& months);

  struct SalesFields {
    FieldList list;
    IntField billNo = list.Int("BILL_NO");
    NumberField autoGrat = list.Number("AUTO_GRAT");
  };
  struct LineFields {
    FieldList list;
    IntField refNo = list.Int("REF_NO");
    NumberField rawPrice = list.Number("RAW_PRICE");
  };
  struct ChargeFields {
    FieldList list;
    NumberField amount = list.Number("DCHRG_AMT");
  };

  const SalesFields sales_;
  const LineFields lines_;
  const ChargeFields charges_;
  // Of the run under way.
  std::unordered_map<int32_t, int32_t> deliveryItems_;
  std::array<data::Field*, 13> inZone_{}, outZone_{};  // [0]: the year
};

}  // namespace orv::reports
