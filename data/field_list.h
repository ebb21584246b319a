#pragma once
// Lists of field names as callers write them: "CoID; BranchID", "coid;branchid ", "CoID".
#include <QString>
#include <QStringList>

namespace orv::data {

// Names separated by ';' with blanks around them ignored; empty entries dropped.
QStringList ParseFieldList(const QString& text);

}  // namespace orv::data
