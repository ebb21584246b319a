#pragma once
// The tables of a chain: their kinds, file prefixes, ledger names and fields. The field
// enumerations give each field's position, so the generator writes fields by name.
#include <string>
#include <vector>

#include "xbase/table.h"

namespace orv::chain {

enum class Period { None, Year, Month };

enum class Kind {
  // Branch period tables.
  Sessions, Drawers, Logins, Checks, Payments, Lines, Taxes, ItemDiscounts, Discounts,
  // Branch lists.
  RevenueCentres, Pages, PageTypes, Menu, DiscountList, Coupons, CouponItems, DeliveryCharges,
  // Headquarters and console tables.
  Companies, Branches, Config, ValueBands, BranchSettings,
  kCount
};

struct KindInfo {
  const char* prefix;  // file name without period and extension: "SLS", "REVCENT"
  const char* ledger;  // ledger file name without ".csv"
  Period period;
  std::vector<xb::FieldSpec> fields;
};

// Kind `k`'s description.
const KindInfo& Info(Kind k);
// The sale-line fields of tables written before lines carried their own order date and time.
std::vector<xb::FieldSpec> OldLineFields();

namespace rep { enum : int { SESSION_NO, DATE_START, TIME_START, DATE_END, TIME_END, MANAGER, CHECKS, GUESTS, NET_SALES, TAXES }; }
namespace draw { enum : int { SESSION_NO, DRAWER_NO, EMP_NO, START_CASH, CASH_DECL, NON_DECL, CASH_POUTS, CASH_PINS }; }
namespace login { enum : int { IN_SESS, EMP_NO, IN_DATE, IN_TIME, OUT_DATE, OUT_TIME, MONEY_DROP, PO_RECV }; }
namespace sls {
enum : int { SESSION_NO, BILL_NO, PAY_TYPE, TOTAL, TAXES, PEOPLE_NO, REV_CENTER, DATE, OPEN_TIME, PHONE, NOTE,
             SEND_TIME, BILL_TIME, WAITER, TABLE_NO, DISC_TYPE, DISCOUNT, DISC_PCT, AUTO_GRAT };
}
namespace pmt { enum : int { BILL_NO, PAY_TYPE, BASE_AMT, TIP_AMT, DISC_RATE, CASH_BACK, CARD_NO, EMP_NO, PAY_TIME }; }
namespace sdet {
enum : int { BILL_NO, REF_NO, QUANTY, RAW_PRICE, PRICE_PAID, COST, DISC_NO, DISC_ADJ, ITEM_ADJ, EMP_NO, REFUNDFLAG,
             ORD_DATE, ORD_TIME };
}
namespace tax { enum : int { BILL_NO, TAX_NO, TAX_RATE, TAXABLE, TAX_AMT }; }
namespace idsc { enum : int { BILL_NO, REF_NO, COU_REC, COU_REF, QUANTY, DISC_AMT }; }
namespace dsc { enum : int { BILL_NO, COU_REC, DISC_NO, DISC_TYPE, DISC_AMT, PCT_AMT, EMP_NO }; }
namespace revcent { enum : int { REV_CENTER, RC_NAME, ACTIVE }; }
namespace pages { enum : int { PAGE_NUM, PAGE_NAME, PAGE_TYPE }; }
namespace pagetype { enum : int { PAGE_TYPE, PAGE_DESC }; }
namespace menu { enum : int { REF_NO, DESCRIPT, PAGE_NUM, PRICE, COST, TAX_NO, BY_WEIGHT }; }
namespace discount { enum : int { DISC_NO, DISC_NAME, DISC_PCT, DISC_AMT, DISC_LEVEL }; }
namespace coupons { enum : int { COU_REF, COU_NAME, COU_AMT, COU_ACTION, COU_EXPIRE }; }
namespace coupitms { enum : int { COU_REF, REF_NO, MAX_QTY }; }
namespace dchrg { enum : int { ZONE_NO, ZONE_NAME, DCHRG_AMT }; }
namespace centcnfg { enum : int { CEN_NO, CEN_NAME, CEN_CITY }; }
namespace estbcnfg {
enum : int { EST_NO, CEN_NO, EST_NAME, EST_COMERC, EST_STREET, EST_CITY, EST_STATE, EST_ZIP, EST_TEL1, EST_TEL2,
             EST_FAX, EST_MODEM, EST_SERIAL, EST_DIR, INV_DIR, EXE_PATH, INV_NO, INV_YES_NO, LOC_USER, LOC_SERVER,
             LOC_PASSWD, ZR_PASSWD, MANAGER, PREFIX, LOGIN_TIME, LOGIN_DATE, NXTLOGNDTE, NXTLOGNTME, CALL_TIME,
             AUTO_CALL, ALLOW_POLL, ALLOW_WAIT, LAST_ERR, COMMTYPE, COMMDATA, TRANS1, TRANS2, TRANS3, TRANS4,
             CONSDATE, URL, EST_NOTES, NOTES, EST_SVAR1, EST_SVAR2, EST_NVAR1, EST_NVAR2 };
}
namespace config { enum : int { REST_NAME, ADDRESS, PHONE, CURRENCY }; }
namespace svals { enum : int { ID, VAL }; }
namespace estbconfig { enum : int { EST_NO, CEN_NO, EST_NAME, EST_DIR, DREF_NO }; }

}  // namespace orv::chain
