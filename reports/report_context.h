#pragma once
// What every report module of one program shares: the data module, the session state, the
// progress, the interactive windows, the folders, the values of the run under way
// (period, second period, the branch's session range) and the flag that a run is under way.
#include <QString>
#include <cstdint>

#include "xbase/date.h"

namespace orv::store {
class TdmZR;
struct Common;
}  // namespace orv::store

namespace orv::reports {

class ReportProgress;
class ReportWindows;

struct ProgramPaths {
  QString templates;       // OVReports of the program's folder: templates are loaded from here
  QString mailReports;     // MailReports of the program's folder: exports are written here
  QString designerFolder;  // where the designer opens and saves: OVReports of the working folder
  // The folders of a program running from `programFolder` in the current working folder.
  static ProgramPaths ForProgramFolder(const QString& programFolder);
};

// The period and session values of the run under way, shared by all modules of a program.
struct UnitValues {
  xb::Date periodStart, periodEnd;    // the report period, as passed to DisplayReport
  xb::Date period2Start, period2End;  // copies of dtFromDate2 / dtToDate2
  int32_t firstSession = 0, lastSession = 0;  // of the branch being read
};

struct ReportContext {
  store::TdmZR& dm;
  store::Common& session;
  ReportProgress& progress;
  ReportWindows& windows;
  ProgramPaths paths;
  UnitValues unit{};
  bool runUnderWay = false;  // a DisplayReport or DesignReport of any module is running
};

}  // namespace orv::reports
