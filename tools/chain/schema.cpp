#include "tools/chain/schema.h"

#include <array>

namespace orv::chain {

namespace {

using xb::FieldSpec;
using xb::FieldType;

FieldSpec C(const char* name, int length) { return {name, FieldType::Character, length, 0}; }
FieldSpec N(const char* name, int length, int decimals = 0) { return {name, FieldType::Numeric, length, decimals}; }
FieldSpec D(const char* name) { return {name, FieldType::Date, 8, 0}; }
FieldSpec L(const char* name) { return {name, FieldType::Logical, 1, 0}; }
FieldSpec M(const char* name) { return {name, FieldType::Memo, 10, 0}; }

std::array<KindInfo, static_cast<size_t>(Kind::kCount)> BuildKinds() {
  std::array<KindInfo, static_cast<size_t>(Kind::kCount)> k;
  auto at = [&](Kind kind) -> KindInfo& { return k[static_cast<size_t>(kind)]; };
  at(Kind::Sessions) = {"REP", "sessions", Period::Year,
                        {N("SESSION_NO", 6), D("DATE_START"), C("TIME_START", 5), D("DATE_END"), C("TIME_END", 5),
                         N("MANAGER", 4), N("CHECKS", 5), N("GUESTS", 6), N("NET_SALES", 12, 2), N("TAXES", 12, 2)}};
  at(Kind::Drawers) = {"DRAW", "drawers", Period::Year,
                       {N("SESSION_NO", 6), N("DRAWER_NO", 2), N("EMP_NO", 4), N("START_CASH", 10, 2),
                        N("CASH_DECL", 10, 2), N("NON_DECL", 10, 2), N("CASH_POUTS", 10, 2), N("CASH_PINS", 10, 2)}};
  at(Kind::Logins) = {"LOGIN", "logins", Period::Year,
                      {N("IN_SESS", 6), N("EMP_NO", 4), D("IN_DATE"), C("IN_TIME", 5), D("OUT_DATE"), C("OUT_TIME", 5),
                       N("MONEY_DROP", 10, 2), N("PO_RECV", 10, 2)}};
  at(Kind::Checks) = {"SLS", "checks", Period::Month,
                      {N("SESSION_NO", 6), N("BILL_NO", 8), N("PAY_TYPE", 2), N("TOTAL", 10, 2), N("TAXES", 10, 2),
                       N("PEOPLE_NO", 3), N("REV_CENTER", 2), D("DATE"), C("OPEN_TIME", 5), C("PHONE", 17),
                       C("NOTE", 22), C("SEND_TIME", 8), C("BILL_TIME", 8), N("WAITER", 4), N("TABLE_NO", 4),
                       N("DISC_TYPE", 3), N("DISCOUNT", 10, 2), N("DISC_PCT", 6, 2), N("AUTO_GRAT", 8, 2)}};
  at(Kind::Payments) = {"PMT", "payments", Period::Month,
                        {N("BILL_NO", 8), N("PAY_TYPE", 2), N("BASE_AMT", 10, 2), N("TIP_AMT", 8, 2),
                         N("DISC_RATE", 8, 2), N("CASH_BACK", 8, 2), C("CARD_NO", 4), N("EMP_NO", 4), C("PAY_TIME", 8)}};
  at(Kind::Lines) = {"SDET", "lines", Period::Month,
                     {N("BILL_NO", 8), N("REF_NO", 5), N("QUANTY", 7, 2), N("RAW_PRICE", 9, 2), N("PRICE_PAID", 9, 2),
                      N("COST", 9, 2), N("DISC_NO", 3), N("DISC_ADJ", 9, 2), N("ITEM_ADJ", 9, 2), N("EMP_NO", 4),
                      L("REFUNDFLAG"), D("ORD_DATE"), C("ORD_TIME", 8)}};
  at(Kind::Taxes) = {"TAX", "taxes", Period::Month,
                     {N("BILL_NO", 8), N("TAX_NO", 2), N("TAX_RATE", 6, 2), N("TAXABLE", 10, 2), N("TAX_AMT", 10, 2)}};
  at(Kind::ItemDiscounts) = {"IDSC", "item_discounts", Period::Month,
                             {N("BILL_NO", 8), N("REF_NO", 5), N("COU_REC", 2), N("COU_REF", 4), N("QUANTY", 7, 2),
                              N("DISC_AMT", 9, 2)}};
  at(Kind::Discounts) = {"DSC", "discounts", Period::Month,
                         {N("BILL_NO", 8), N("COU_REC", 2), N("DISC_NO", 4), N("DISC_TYPE", 2), N("DISC_AMT", 9, 2),
                          N("PCT_AMT", 6, 2), N("EMP_NO", 4)}};
  at(Kind::RevenueCentres) = {"REVCENT", "revenue_centres", Period::None,
                              {N("REV_CENTER", 2), C("RC_NAME", 15), L("ACTIVE")}};
  at(Kind::Pages) = {"PAGES", "pages", Period::None, {N("PAGE_NUM", 3), C("PAGE_NAME", 20), N("PAGE_TYPE", 2)}};
  at(Kind::PageTypes) = {"PAGETYPE", "page_types", Period::None, {N("PAGE_TYPE", 2), C("PAGE_DESC", 25)}};
  at(Kind::Menu) = {"MENU", "menu", Period::None,
                    {N("REF_NO", 5), C("DESCRIPT", 25), N("PAGE_NUM", 3), N("PRICE", 9, 2), N("COST", 9, 2),
                     N("TAX_NO", 2), L("BY_WEIGHT")}};
  at(Kind::DiscountList) = {"DISCOUNT", "discount_types", Period::None,
                            {N("DISC_NO", 3), C("DISC_NAME", 20), N("DISC_PCT", 6, 2), N("DISC_AMT", 9, 2),
                             N("DISC_LEVEL", 1)}};
  at(Kind::Coupons) = {"COUPONS", "coupons", Period::None,
                       {N("COU_REF", 4), C("COU_NAME", 20), N("COU_AMT", 9, 2), N("COU_ACTION", 1), D("COU_EXPIRE")}};
  at(Kind::CouponItems) = {"COUPITMS", "coupon_items", Period::None, {N("COU_REF", 4), N("REF_NO", 5), N("MAX_QTY", 3)}};
  at(Kind::DeliveryCharges) = {"DCHRG", "delivery_charges", Period::None,
                               {N("ZONE_NO", 2), C("ZONE_NAME", 20), N("DCHRG_AMT", 8, 2)}};
  at(Kind::Companies) = {"CENTCNFG", "companies", Period::None, {N("CEN_NO", 4), C("CEN_NAME", 30), C("CEN_CITY", 20)}};
  at(Kind::Branches) = {
      "ESTBCNFG", "branches", Period::None,
      {N("EST_NO", 4),      N("CEN_NO", 4),       C("EST_NAME", 30),    C("EST_COMERC", 30), C("EST_STREET", 40),
       C("EST_CITY", 40),   C("EST_STATE", 40),   C("EST_ZIP", 10),     C("EST_TEL1", 12),   C("EST_TEL2", 12),
       C("EST_FAX", 12),    C("EST_MODEM", 20),   C("EST_SERIAL", 10),  C("EST_DIR", 40),    C("INV_DIR", 40),
       C("EXE_PATH", 40),   N("INV_NO", 5),       L("INV_YES_NO"),      C("LOC_USER", 30),   C("LOC_SERVER", 30),
       C("LOC_PASSWD", 20), C("ZR_PASSWD", 10),   C("MANAGER", 30),     C("PREFIX", 20),     C("LOGIN_TIME", 20),
       D("LOGIN_DATE"),     D("NXTLOGNDTE"),      C("NXTLOGNTME", 10),  C("CALL_TIME", 8),   L("AUTO_CALL"),
       L("ALLOW_POLL"),     L("ALLOW_WAIT"),      L("LAST_ERR"),        N("COMMTYPE", 5),    C("COMMDATA", 30),
       C("TRANS1", 30),     C("TRANS2", 30),      C("TRANS3", 30),      C("TRANS4", 30),     D("CONSDATE"),
       C("URL", 50),        C("EST_NOTES", 40),   M("NOTES"),           C("EST_SVAR1", 30),  C("EST_SVAR2", 30),
       N("EST_NVAR1", 12, 2), N("EST_NVAR2", 12, 2)}};
  at(Kind::Config) = {"CONFIG", "config", Period::None,
                      {C("REST_NAME", 40), C("ADDRESS", 40), C("PHONE", 15), C("CURRENCY", 3)}};
  at(Kind::ValueBands) = {"SVALS", "value_bands", Period::None, {N("ID", 2), N("Val", 11)}};
  at(Kind::BranchSettings) = {"ESTBCONFIG", "branch_settings", Period::None,
                              {N("EST_NO", 4), N("CEN_NO", 4), C("EST_NAME", 30), C("EST_DIR", 40), N("DREF_NO", 6)}};
  return k;
}

}  // namespace

const KindInfo& Info(Kind k) {
  static const std::array<KindInfo, static_cast<size_t>(Kind::kCount)> kinds = BuildKinds();
  return kinds[static_cast<size_t>(k)];
}

std::vector<xb::FieldSpec> OldLineFields() {
  const std::vector<xb::FieldSpec>& all = Info(Kind::Lines).fields;
  return {all.begin(), all.begin() + sdet::ORD_DATE};
}

}  // namespace orv::chain
