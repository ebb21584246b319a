#pragma once
// The report preview: a modal window over a prepared report with page navigation, zoom, find,
// the outline, printing, the exports, e-mail, and saving and opening prepared reports.
// Dialogs open only from the buttons, through the program's UserPrompts (the printer dialogs
// too); everything else can be driven directly, without a display.
#include <functional>
#include <memory>

#include <QDialog>

#include "reporting/prepared_report.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QSplitter;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace orv::framework {
class UserPrompts;
struct MailDetails;
}  // namespace orv::framework

namespace orv::reporting {

class PageView;
using framework::UserPrompts;

class PreviewWindow : public QDialog {
  Q_OBJECT
 public:
  enum class ExportFormat { Pdf, Xls, SpreadsheetXml };

  // Every question and message of the window goes through `prompts` (not owned; it must
  // outlive the window).
  explicit PreviewWindow(UserPrompts& prompts, QWidget* parent = nullptr);
  ~PreviewWindow() override;

  // Shows `report` from its first page; the outline pane follows report.outlineVisible.
  void SetReport(PreparedReport report);
  const PreparedReport& report() const { return report_; }
  // Shows or hides the outline pane.
  void SetOutlineVisible(bool visible);
  bool isOutlineVisible() const;
  // Shows `text` (plain text, one item a line) in a bar above the pages, for what the reader
  // must see before the figures; an empty text hides the bar.
  void SetNotice(const QString& text);
  QString notice() const;
  QWidget* noticeBar() const { return noticeBar_; }

  int currentPage() const;  // 0-based
  int pageCount() const;
  PageView* pageView() const { return view_; }
  QTreeWidget* outlineTree() const { return outline_; }
  QLineEdit* findEdit() const { return findEdit_; }
  // The status line's text (find results, the page shown).
  QString statusText() const;

  // Writes the report to `path`; on failure tells the user why and returns false.
  bool ExportTo(ExportFormat format, const QString& path);
  // Saves the prepared report as `path` / shows the one in `path`; failures are told.
  bool SavePreparedFile(const QString& path);
  bool LoadPreparedFile(const QString& path);
  // Saves a PDF in `folder` and opens a mail draft naming it; failures are told.
  bool EmailFrom(const QString& folder);
  // Sends the PDF of the report, written to `attachment`, as the user asked; throws with the
  // reason when it cannot.
  using ReportMailer = std::function<void(const QString& attachment, const framework::MailDetails& details)>;
  // With a mailer the e-mail button sends the report itself (after asking for the address,
  // subject and text) instead of opening a draft; an empty one restores the draft.
  void SetMailer(ReportMailer mailer) { mailer_ = std::move(mailer); }
  // Asks for the details, saves the PDF in `folder`, sends it with the mailer and removes the
  // file again; failures are told. REQUIRES a mailer.
  bool MailFrom(const QString& folder);

 public slots:
  void FirstPage();
  void PriorPage();
  void NextPage();
  void LastPage();
  void GoToPage(int page);  // 0-based
  void ZoomIn();
  void ZoomOut();
  void SetZoom(double zoom);  // 1.0 is 100%
  void FitWidth();
  void FitPage();
  // Finds the next text containing `text` (any letter case), highlights it and shows its page.
  bool FindNext(const QString& text);
  void FindNextFromEdit();
  // The buttons: each asks the user through the prompts first.
  void Print();
  void PageSetup();
  void ExportPdf();
  void ExportXls();
  void ExportSpreadsheetXml();
  void Email();
  void OpenPrepared();
  void SavePrepared();

 private:
  void BuildToolbar();
  void BuildNoticeBar();
  void FillOutline();
  void OnOutlineClicked(QTreeWidgetItem* item);
  void OnPageChanged(int page);
  void OnZoomChanged(double zoom);
  void OnZoomTextEntered();
  void Export(ExportFormat format);
  void ShowStatus(const QString& text);
  void UpdateActions();
  QPrinter& Printer();
  QString DefaultFileName(const QString& extension) const;

  PreparedReport report_;
  UserPrompts& prompts_;
  ReportMailer mailer_;
  std::unique_ptr<QPrinter> printer_;  // created on first use: printers are slow to query
  QToolBar* toolbar_ = nullptr;
  QWidget* noticeBar_ = nullptr;
  QLabel* noticeText_ = nullptr;
  QSplitter* splitter_ = nullptr;
  PageView* view_ = nullptr;
  QTreeWidget* outline_ = nullptr;
  QComboBox* zoomBox_ = nullptr;
  QLineEdit* pageEdit_ = nullptr;
  QLabel* pageTotal_ = nullptr;
  QLineEdit* findEdit_ = nullptr;
  QLabel* status_ = nullptr;
  QAction* outlineAction_ = nullptr;
  QAction* firstAction_ = nullptr;
  QAction* priorAction_ = nullptr;
  QAction* nextAction_ = nullptr;
  QAction* lastAction_ = nullptr;
  QString lastFind_;
  int findPage_ = -1, findItem_ = -1;
  QString lastFolder_;
};

}  // namespace orv::reporting
