#pragma once
// TdmEstbconfigDefData: the branch settings window's own data module. It keeps the system's copy
// of the branch list, KQDB/ESTBCONFIG.DBF, with the one setting the system adds per branch, the
// delivery-charge reference DREF_NO (the menu item a branch books its delivery charge under;
// 0 = none), and copies the headquarters list ESTBCNFG.DBF into it.
//
// Its handles name the shared data module's databases "dbZR" and "dbZRKQ", so the window reads
// and writes the same files as the rest of the console. Every window has its own module; rows
// another window (or the other program) wrote are seen after tblStores is refreshed, and a post
// never overwrites what was stored after this module read the row.
#include <QString>
#include <cstdint>
#include <vector>

#include "data/dbf_dataset.h"

namespace orv::store {
class TdmZR;
}

namespace orv::admin {

// What "&Add All Stores" did.
struct StoreCopyReport {
  struct Skipped {
    uint32_t recno = 0;  // record of ESTBCNFG.DBF
    QString estNo;       // as the headquarters row holds it ("" when unreadable)
    QString name;        // EST_NAME, trimmed
    QString reason;
  };
  int added = 0;    // new rows of ESTBCONFIG.DBF (DREF_NO 0)
  int updated = 0;  // rows found by EST_NO and CEN_NO whose name, company and folder were set again
  std::vector<Skipped> skipped;  // in ESTBCNFG.DBF order
  QStringList notes;             // branches now under another company: a second row was added
  // The text the window shows when anything was skipped or noted; empty otherwise.
  QString Text() const;
};

class TdmEstbconfigDefData {
 public:
  // DataModuleCreate: sets up the three handles on `dm`'s session (which must outlive this
  // module). Opens nothing.
  explicit TdmEstbconfigDefData(store::TdmZR& dm);
  TdmEstbconfigDefData(const TdmEstbconfigDefData&) = delete;
  TdmEstbconfigDefData& operator=(const TdmEstbconfigDefData&) = delete;

  data::DbfDataset tblESTBCNFG;  // ESTBCNFG.DBF on dbZR, read-only; fields as the file has them
  data::DbfDataset tblCENTCNFG;  // CENTCNFG.DBF on dbZR, read-only: source of CEN_NAME
  // ESTBCONFIG.DBF on dbZRKQ: EST_NO, CEN_NO, EST_NAME (30), EST_DIR (40), DREF_NO and the
  // lookup CEN_NAME. Before each post: DREF_NO must hold a value ("Delivery Charge Ref No Cannot
  // be Empty "), EST_NO too; numbers must fit the file; a typed EST_NO that another live row has
  // is refused; a row another handle changed or deleted since this one read it is refused.
  // EST_NO and DREF_NO refuse at once a value that is not a whole number fitting the file.
  // A new row starts with CEN_NO 0 (no company).
  data::DbfDataset tblStores;

  // Copies every row of ESTBCNFG.DBF into ESTBCONFIG.DBF (REQUIRES tblStores open, browse mode):
  // tblStores is refreshed first; a branch's row is found by EST_NO and CEN_NO and gets the
  // branch's EST_NAME, CEN_NO and EST_DIR; a missing one is appended with DREF_NO 0. A row that
  // cannot be copied (unreadable, a value that does not fit, an EST_NO that ESTBCNFG.DBF holds
  // more than once, a stored row the post refuses) is skipped and reported; the others are
  // copied. Throws when ESTBCNFG.DBF cannot be opened or lacks one of the four fields read;
  // rows posted before an error stay.
  StoreCopyReport LoadAllStoresDefinnations();

  // A warning for the current row of tblStores when its DREF_NO names an item its store's menu
  // (MENU.DBF in the folder EST_DIR names, items numbered by live row) does not have: the
  // delivery charge report would find no charge under it. "" when the reference is 0, names an
  // item, or the menu cannot be read.
  QString DeliveryItemWarning();

 private:
  void tblStoresBeforePost(data::Dataset& ds);
  // Refuses the post when the stored row differs from what tblStores read, or is gone.
  void CheckStoredRowUnchanged(uint32_t recno);
  // Refuses `estNo` when a live row other than `ownRecno` holds it.
  void CheckEstNoFree(int64_t estNo, uint32_t ownRecno);
  // Refuses a value of `field` that is not a whole number from 0 to the largest its file field
  // holds; `label` names the field in the message. An empty value passes (the post refuses it).
  void CheckWholeFitting(data::Field& field, const QString& label);

  store::TdmZR& dm_;
  bool copying_ = false;  // LoadAllStoresDefinnations is appending: EST_NO was not typed
};

}  // namespace orv::admin
