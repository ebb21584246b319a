#pragma once
// What the three discount reports share: the branch's discount and coupon lists by number, the
// discount and coupon selections of the criteria, and the month's optional detail tables that
// are missing although the month's checks exist.
#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "reports/core/collection_frame.h"

namespace orv::reports {

class RunWarnings;

// The name of a number its branch list does not hold (or of any number when the list is
// missing): the list's warning says why.
inline const QString kNoName = QStringLiteral("N/D");

// A coupon of COUPONS.DBF.
struct CouponEntry {
  QString name;       // COU_NAME, trimmed
  double amount = 0;  // COU_AMT: the percentage of a percentage coupon
  int32_t action = 0; // COU_ACTION: 1 percentage, 2 fixed amount
};

// The discount list "DISCOUNT.DBF" and coupon list "COUPONS.DBF" of one branch, by number (the
// first live row of a number counts, as a query on it finds). A missing or unreadable list
// reads as empty, so every number of it is unknown, never the previous branch's.
class DiscountLists {
 public:
  // Adds both lists to `params.listTables`; call once before the frame is made.
  void AddTo(FrameParameters& params);
  // Reads the lists of `branch` (after the frame's F2), replacing the previous branch's.
  void Load(const Branch& branch);

  // DISC_NAME of discount `n`, or nullopt when the list does not hold it.
  std::optional<QString> Discount(int32_t n) const;
  // The coupon `n`, or null when the list does not hold it. Valid until the next Load.
  const CouponEntry* Coupon(int32_t n) const;

 private:
  struct DiscountFields {
    FieldList list;
    IntField no = list.Int("DISC_NO");
    TextField name = list.Text("DISC_NAME");
  };
  struct CouponFields {
    FieldList list;
    IntField ref = list.Int("COU_REF");
    TextField name = list.Text("COU_NAME");
    NumberField amount = list.Number("COU_AMT");
    IntField action = list.Int("COU_ACTION");
  };
  const DiscountFields discountFields_{};
  const CouponFields couponFields_{};
  int discountList_ = -1, couponList_ = -1;  // positions in FrameParameters::listTables
  std::map<int32_t, QString> discounts_;
  std::map<int32_t, CouponEntry> coupons_;
};

// A number selection of the criteria ("Discount Disc:", "Coupon Disc:"): nullopt or empty
// selects every number.
bool Selected(const std::optional<std::vector<int64_t>>& selection, int64_t number);

// A quantity as the whole number a count adds: rounded half away from zero (0.5 kg counts one
// unit, 0.4 kg none).
int32_t WholeQuantity(double quantity);

// Warns about each optional detail table of `params` that `month` works without because its
// file is missing (an unreadable one was warned about by the frame).
void WarnMissingDetails(const MonthTables& month, const FrameParameters& params, RunWarnings& warnings);

}  // namespace orv::reports
