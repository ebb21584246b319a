#pragma once
// What every report module of one program shares: the data module, the session state, the
// progress, the interactive windows, the folders and the flag that a run is under way. The
// values of a run (its periods, the branch's session range, its warnings) are not shared: they
// travel as arguments of the run.
#include <QString>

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
  QString designerFolder;  // where the designer opens and saves: OVReports of the program's folder
  // The folders of a program running from `programFolder`, whatever its working folder.
  static ProgramPaths ForProgramFolder(const QString& programFolder);
};

struct ReportContext {
  store::TdmZR& dm;
  store::Common& session;
  ReportProgress& progress;
  ReportWindows& windows;
  ProgramPaths paths;
  bool runUnderWay = false;  // a DisplayReport or DesignReport of any module is running
  // Threads a collection works with (branches or monthly tables at once); 0: the cores the
  // process may run on (CollectionCores). The result never depends on it.
  int collectionThreads = 0;
};

}  // namespace orv::reports
