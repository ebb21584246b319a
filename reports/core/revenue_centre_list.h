#pragma once
// A branch's REVCENT.DBF as the reports read it: the centre's number and its name.
#include "reports/core/collection_frame.h"

namespace orv::reports {

struct RevCentFields {
  FieldList list;
  IntField number = list.Int("REV_CENTER");
  TextField name = list.Text("RC_NAME");
};

// The branch list spec of REVCENT.DBF with `fields`.
inline ListTableSpec RevCentTable(const RevCentFields& fields) { return {"REVCENT.DBF", fields.list}; }

}  // namespace orv::reports
