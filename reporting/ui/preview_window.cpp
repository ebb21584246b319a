#include "reporting/ui/preview_window.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QShortcut>
#include <QSplitter>
#include <QTemporaryDir>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "reporting/error.h"
#include "reporting/pdf_export.h"
#include "reporting/spreadsheet_xml_export.h"
#include "framework/icons.h"
#include "reporting/ui/mail_draft.h"
#include "reporting/ui/page_view.h"
#include "reporting/ui/prepared_file.h"
#include "reporting/ui/report_printer.h"
#include "reporting/ui/text_search.h"
#include "framework/user_prompts.h"
#include "reporting/xls_export.h"

namespace orv::reporting {

using framework::Glyph;
using framework::MakeIcon;

namespace {

constexpr double kZoomSteps[] = {0.25, 0.33, 0.5, 0.67, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};
// Lines of the notice bar shown before it scrolls, so a long list leaves room for the pages.
constexpr int kNoticeLinesShown = 6;

QString WithExtension(QString path, const QString& ext) {
  if (!path.endsWith(ext, Qt::CaseInsensitive)) path += ext;
  return path;
}

QString ErrorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

}  // namespace

PreviewWindow::PreviewWindow(UserPrompts& prompts, QWidget* parent) : QDialog(parent), prompts_(prompts) {
  setWindowTitle(tr("Preview"));
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  resize(1024, 768);

  view_ = new PageView;
  outline_ = new QTreeWidget;
  outline_->setHeaderHidden(true);
  outline_->setUniformRowHeights(true);
  outline_->setMinimumWidth(160);
  connect(outline_, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* item, int) { OnOutlineClicked(item); });
  connect(outline_, &QTreeWidget::itemActivated, this,
          [this](QTreeWidgetItem* item, int) { OnOutlineClicked(item); });

  splitter_ = new QSplitter(Qt::Horizontal);
  splitter_->addWidget(outline_);
  splitter_->addWidget(view_);
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  splitter_->setSizes({220, 800});
  splitter_->setChildrenCollapsible(false);
  outline_->hide();

  BuildToolbar();
  BuildNoticeBar();
  auto* statusBar = new QStatusBar;
  status_ = new QLabel;
  statusBar->addWidget(status_, 1);
  statusBar->setSizeGripEnabled(true);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(toolbar_);
  layout->addWidget(noticeBar_);
  layout->addWidget(splitter_, 1);
  layout->addWidget(statusBar);

  connect(view_, &PageView::currentPageChanged, this, &PreviewWindow::OnPageChanged);
  connect(view_, &PageView::zoomChanged, this, &PreviewWindow::OnZoomChanged);
  view_->SetReport(&report_);
  UpdateActions();
}

PreviewWindow::~PreviewWindow() = default;

void PreviewWindow::BuildNoticeBar() {
  noticeText_ = new QLabel;
  noticeText_->setTextFormat(Qt::PlainText);  // file names and messages, never markup
  noticeText_->setWordWrap(true);
  noticeText_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  noticeText_->setContentsMargins(8, 6, 8, 6);
  auto* scroll = new QScrollArea;
  scroll->setWidget(noticeText_);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setMaximumHeight(noticeText_->fontMetrics().lineSpacing() * kNoticeLinesShown + 12);
  auto* bar = new QFrame;
  bar->setObjectName(QStringLiteral("noticeBar"));
  bar->setStyleSheet(QStringLiteral("QFrame#noticeBar { background: #fff4ce; border-bottom: 1px solid #d8b35a; }"
                                    "QLabel { color: #3d2f00; background: transparent; }"));
  scroll->viewport()->setAutoFillBackground(false);
  auto* v = new QVBoxLayout(bar);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(scroll);
  bar->hide();
  noticeBar_ = bar;
}

void PreviewWindow::SetNotice(const QString& text) {
  noticeText_->setText(text);
  noticeBar_->setVisible(!text.isEmpty());
}

QString PreviewWindow::notice() const { return noticeText_->text(); }

void PreviewWindow::BuildToolbar() {
  toolbar_ = new QToolBar;
  toolbar_->setIconSize(QSize(22, 22));
  toolbar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  auto add = [this](Glyph g, const QString& tip, void (PreviewWindow::*slot)(),
                    const QKeySequence& key = {}) {
    QAction* a = toolbar_->addAction(MakeIcon(g), tip);
    a->setToolTip(key.isEmpty() ? tip : QString("%1 (%2)").arg(tip, key.toString(QKeySequence::NativeText)));
    if (!key.isEmpty()) a->setShortcut(key);
    connect(a, &QAction::triggered, this, slot);
    return a;
  };
  add(Glyph::Print, tr("Print"), &PreviewWindow::Print, QKeySequence::Print);
  add(Glyph::PageSetup, tr("Page setup"), &PreviewWindow::PageSetup);
  toolbar_->addSeparator();
  add(Glyph::Open, tr("Open a saved report"), &PreviewWindow::OpenPrepared, QKeySequence::Open);
  add(Glyph::Save, tr("Save the report"), &PreviewWindow::SavePrepared, QKeySequence::Save);
  toolbar_->addSeparator();
  add(Glyph::ExportPdf, tr("Export to PDF"), &PreviewWindow::ExportPdf);
  add(Glyph::ExportXls, tr("Export to Excel (.xls)"), &PreviewWindow::ExportXls);
  add(Glyph::ExportXml, tr("Export to XML spreadsheet"), &PreviewWindow::ExportSpreadsheetXml);
  add(Glyph::Mail, tr("Send by e-mail"), &PreviewWindow::Email);
  toolbar_->addSeparator();

  outlineAction_ = toolbar_->addAction(MakeIcon(Glyph::Outline), tr("Outline"));
  outlineAction_->setCheckable(true);
  connect(outlineAction_, &QAction::toggled, this, &PreviewWindow::SetOutlineVisible);

  findEdit_ = new QLineEdit;
  findEdit_->setPlaceholderText(tr("Find text"));
  findEdit_->setClearButtonEnabled(true);
  findEdit_->setMaximumWidth(180);
  findEdit_->addAction(MakeIcon(Glyph::Find), QLineEdit::LeadingPosition);
  connect(findEdit_, &QLineEdit::returnPressed, this, &PreviewWindow::FindNextFromEdit);
  toolbar_->addWidget(findEdit_);
  add(Glyph::Next, tr("Find next"), &PreviewWindow::FindNextFromEdit, QKeySequence::FindNext)
      ->setIcon(MakeIcon(Glyph::Find));
  auto* focusFind = new QShortcut(QKeySequence::Find, this);
  connect(focusFind, &QShortcut::activated, this, [this] {
    findEdit_->setFocus();
    findEdit_->selectAll();
  });
  toolbar_->addSeparator();

  add(Glyph::ZoomOut, tr("Zoom out"), &PreviewWindow::ZoomOut, QKeySequence::ZoomOut);
  zoomBox_ = new QComboBox;
  zoomBox_->setEditable(true);
  zoomBox_->setInsertPolicy(QComboBox::NoInsert);
  zoomBox_->addItem(tr("Fit width"));
  zoomBox_->addItem(tr("Fit page"));
  for (int pct : {50, 75, 100, 125, 150, 200}) zoomBox_->addItem(QString("%1%").arg(pct), pct);
  zoomBox_->setMinimumContentsLength(8);
  connect(zoomBox_, &QComboBox::activated, this, [this](int index) {
    if (index == 0) FitWidth();
    else if (index == 1) FitPage();
    else SetZoom(zoomBox_->itemData(index).toInt() / 100.0);
  });
  connect(zoomBox_->lineEdit(), &QLineEdit::returnPressed, this, &PreviewWindow::OnZoomTextEntered);
  toolbar_->addWidget(zoomBox_);
  add(Glyph::ZoomIn, tr("Zoom in"), &PreviewWindow::ZoomIn, QKeySequence::ZoomIn);
  add(Glyph::FitWidth, tr("Fit width"), &PreviewWindow::FitWidth);
  add(Glyph::FitPage, tr("Whole page"), &PreviewWindow::FitPage);
  toolbar_->addSeparator();

  firstAction_ = add(Glyph::First, tr("First page"), &PreviewWindow::FirstPage);
  priorAction_ = add(Glyph::Prior, tr("Previous page"), &PreviewWindow::PriorPage);
  pageEdit_ = new QLineEdit;
  pageEdit_->setAlignment(Qt::AlignCenter);
  pageEdit_->setFixedWidth(52);
  pageEdit_->setValidator(new QIntValidator(1, 1000000, pageEdit_));
  connect(pageEdit_, &QLineEdit::returnPressed, this,
          [this] { GoToPage(pageEdit_->text().toInt() - 1); });
  toolbar_->addWidget(pageEdit_);
  pageTotal_ = new QLabel;
  pageTotal_->setContentsMargins(4, 0, 4, 0);
  toolbar_->addWidget(pageTotal_);
  nextAction_ = add(Glyph::Next, tr("Next page"), &PreviewWindow::NextPage);
  lastAction_ = add(Glyph::Last, tr("Last page"), &PreviewWindow::LastPage);

  auto* spacer = new QWidget;
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  toolbar_->addWidget(spacer);
  QAction* close = toolbar_->addAction(MakeIcon(Glyph::Close), tr("Close"));
  connect(close, &QAction::triggered, this, &QDialog::accept);
}

void PreviewWindow::SetReport(PreparedReport report) {
  report_ = std::move(report);
  lastFind_.clear();
  findPage_ = findItem_ = -1;
  view_->SetReport(&report_);
  FillOutline();
  SetOutlineVisible(report_.outlineVisible);
  setWindowTitle(report_.title.isEmpty() ? tr("Preview") : tr("Preview - %1").arg(report_.title));
  UpdateActions();
  OnPageChanged(view_->currentPage());
}

void PreviewWindow::SetOutlineVisible(bool visible) {
  outline_->setVisible(visible);
  if (outlineAction_->isChecked() != visible) {
    const QSignalBlocker block(outlineAction_);
    outlineAction_->setChecked(visible);
  }
}

bool PreviewWindow::isOutlineVisible() const { return !outline_->isHidden(); }

int PreviewWindow::currentPage() const { return view_->currentPage(); }
int PreviewWindow::pageCount() const { return view_->pageCount(); }
QString PreviewWindow::statusText() const { return status_->text(); }

void PreviewWindow::FillOutline() {
  outline_->clear();
  std::vector<QTreeWidgetItem*> items;
  items.reserve(report_.outline.size());
  for (size_t i = 0; i < report_.outline.size(); ++i) {
    const OutlineEntry& e = report_.outline[i];
    const bool nested = e.parent >= 0 && static_cast<size_t>(e.parent) < i;
    auto* item = nested ? new QTreeWidgetItem(items[e.parent]) : new QTreeWidgetItem(outline_);
    item->setText(0, e.title);
    item->setToolTip(0, tr("Page %1").arg(e.page + 1));
    item->setData(0, Qt::UserRole, static_cast<int>(i));
    items.push_back(item);
  }
}

void PreviewWindow::OnOutlineClicked(QTreeWidgetItem* item) {
  if (!item) return;
  const int i = item->data(0, Qt::UserRole).toInt();
  if (i < 0 || static_cast<size_t>(i) >= report_.outline.size()) return;
  const OutlineEntry& e = report_.outline[i];
  view_->ScrollToPosition(e.page, e.y);
}

void PreviewWindow::OnPageChanged(int page) {
  const int count = pageCount();
  pageEdit_->setText(count ? QString::number(page + 1) : QString());
  pageTotal_->setText(tr("of %1").arg(count));
  ShowStatus(count ? tr("Page %1 of %2").arg(page + 1).arg(count) : tr("No pages"));
  UpdateActions();
}

void PreviewWindow::OnZoomChanged(double zoom) {
  const QSignalBlocker block(zoomBox_);
  zoomBox_->setEditText(QString("%1%").arg(qRound(zoom * 100)));
}

void PreviewWindow::OnZoomTextEntered() {
  QString text = zoomBox_->currentText().trimmed();
  text.remove('%');
  bool ok = false;
  const double pct = text.toDouble(&ok);
  if (ok && pct > 0) SetZoom(pct / 100.0);
  else OnZoomChanged(view_->zoom());
}

void PreviewWindow::UpdateActions() {
  const int page = currentPage(), count = pageCount();
  firstAction_->setEnabled(page > 0);
  priorAction_->setEnabled(page > 0);
  nextAction_->setEnabled(page + 1 < count);
  lastAction_->setEnabled(page + 1 < count);
  outlineAction_->setEnabled(!report_.outline.empty() || isOutlineVisible());
}

void PreviewWindow::ShowStatus(const QString& text) { status_->setText(text); }

void PreviewWindow::FirstPage() { GoToPage(0); }
void PreviewWindow::PriorPage() { GoToPage(currentPage() - 1); }
void PreviewWindow::NextPage() { GoToPage(currentPage() + 1); }
void PreviewWindow::LastPage() { GoToPage(pageCount() - 1); }
void PreviewWindow::GoToPage(int page) {
  view_->GoToPage(page);
  OnPageChanged(view_->currentPage());  // the edit shows the clamped page
}

void PreviewWindow::ZoomIn() {
  for (double z : kZoomSteps)
    if (z > view_->zoom() + 1e-3) return SetZoom(z);
}

void PreviewWindow::ZoomOut() {
  for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it)
    if (*it < view_->zoom() - 1e-3) return SetZoom(*it);
}

void PreviewWindow::SetZoom(double zoom) { view_->SetZoom(zoom); }
void PreviewWindow::FitWidth() { view_->SetZoomMode(PageView::ZoomMode::FitWidth); }
void PreviewWindow::FitPage() { view_->SetZoomMode(PageView::ZoomMode::FitPage); }

void PreviewWindow::FindNextFromEdit() { FindNext(findEdit_->text()); }

bool PreviewWindow::FindNext(const QString& text) {
  if (text.isEmpty()) return false;
  if (findEdit_->text() != text) {
    const QSignalBlocker block(findEdit_);
    findEdit_->setText(text);
  }
  // A new search starts on the page shown; "find next" goes on from the last match.
  const bool again = text.compare(lastFind_, Qt::CaseInsensitive) == 0 && findPage_ >= 0;
  const TextMatch m = again ? FindText(report_, text, findPage_, findItem_)
                            : FindText(report_, text, currentPage(), -1);
  lastFind_ = text;
  if (!m.found()) {
    findPage_ = findItem_ = -1;
    view_->SetHighlight(-1, {});
    ShowStatus(tr("\"%1\" was not found.").arg(text));
    return false;
  }
  findPage_ = m.page;
  findItem_ = m.item;
  const DrawItem& it = report_.pages[m.page].items[m.item];
  view_->SetHighlight(m.page, QRectF(it.x, it.y, it.w, it.h));
  view_->ScrollToPosition(m.page, it.y);
  OnPageChanged(view_->currentPage());
  ShowStatus(m.wrapped ? tr("Found on page %1 (searched again from the first page).").arg(m.page + 1)
                       : tr("Found on page %1.").arg(m.page + 1));
  return true;
}

QPrinter& PreviewWindow::Printer() {
  if (!printer_) {
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    MatchPaperToReport(report_, *printer_);
    printer_->setDocName(report_.title.isEmpty() ? tr("Report") : report_.title);
  }
  return *printer_;
}

void PreviewWindow::Print() {
  if (pageCount() == 0) return;
  QPrinter& printer = Printer();
  QPrintDialog dialog(&printer, this);
  dialog.setMinMax(1, pageCount());
  dialog.setOption(QAbstractPrintDialog::PrintPageRange);
  dialog.setOption(QAbstractPrintDialog::PrintCurrentPage);
  if (prompts_.ExecModal(dialog) != QDialog::Accepted) return;
  int from = printer.fromPage(), to = printer.toPage();
  if (printer.printRange() == QPrinter::CurrentPage) from = to = currentPage() + 1;
  if (!PrintReport(report_, printer, from, to))
    prompts_.ShowError(this, tr("Print"), tr("The report could not be sent to the printer %1.")
                                               .arg(printer.printerName()));
}

void PreviewWindow::PageSetup() {
  QPageSetupDialog dialog(&Printer(), this);
  prompts_.ExecModal(dialog);
}

QString PreviewWindow::DefaultFileName(const QString& extension) const {
  const QString folder = lastFolder_.isEmpty() ? QDir::homePath() : lastFolder_;
  QString path = MailAttachmentPath(report_.title, folder);
  path.chop(4);  // ".pdf"
  return path + extension;
}

void PreviewWindow::Export(ExportFormat format) {
  QString caption, ext, filter;
  switch (format) {
    case ExportFormat::Pdf:
      caption = tr("Export to PDF"), ext = ".pdf", filter = tr("PDF files (*.pdf)");
      break;
    case ExportFormat::Xls:
      caption = tr("Export to Excel"), ext = ".xls", filter = tr("Excel 97-2003 workbooks (*.xls)");
      break;
    case ExportFormat::SpreadsheetXml:
      caption = tr("Export to XML spreadsheet"), ext = ".xml",
      filter = tr("XML spreadsheets (*.xml)");
      break;
  }
  const QString path = prompts_.SaveFileName(this, caption, DefaultFileName(ext), filter);
  if (path.isEmpty()) return;
  lastFolder_ = QFileInfo(path).absolutePath();
  ExportTo(format, WithExtension(path, ext));
}

bool PreviewWindow::ExportTo(ExportFormat format, const QString& path) {
  try {
    switch (format) {
      case ExportFormat::Pdf: orv::reporting::ExportPdf(report_, path); break;
      case ExportFormat::Xls: orv::reporting::ExportXls(report_, path); break;
      case ExportFormat::SpreadsheetXml: orv::reporting::ExportSpreadsheetXml(report_, path); break;
    }
  } catch (const std::exception& e) {
    prompts_.ShowError(this, tr("Export failed"), ErrorText(e));
    return false;
  }
  ShowStatus(tr("Saved %1").arg(QDir::toNativeSeparators(path)));
  return true;
}

void PreviewWindow::ExportPdf() { Export(ExportFormat::Pdf); }
void PreviewWindow::ExportXls() { Export(ExportFormat::Xls); }
void PreviewWindow::ExportSpreadsheetXml() { Export(ExportFormat::SpreadsheetXml); }

void PreviewWindow::Email() {
  if (!mailer_) {
    EmailFrom(QDir::tempPath());
    return;
  }
  // A folder of its own, so two reports of the same title never share a file.
  QTemporaryDir folder;
  if (!folder.isValid()) {
    prompts_.ShowError(this, tr("Send by e-mail"), tr("No temporary folder for the report: %1").arg(folder.errorString()));
    return;
  }
  MailFrom(folder.path());
}

bool PreviewWindow::MailFrom(const QString& folder) {
  const std::optional<framework::MailDetails> details = prompts_.AskMailDetails(this, report_.title);
  if (!details) return false;
  const QString path = MailAttachmentPath(report_.title, folder);
  if (!ExportTo(ExportFormat::Pdf, path)) return false;
  bool sent = false;
  try {
    mailer_(path, *details);
    sent = true;
  } catch (const std::exception& e) {
    prompts_.ShowError(this, tr("Send by e-mail"), ErrorText(e));
  }
  QFile::remove(path);
  if (sent) prompts_.ShowInfo(this, tr("Send by e-mail"), tr("The report was sent to %1.").arg(details->address));
  return sent;
}

bool PreviewWindow::EmailFrom(const QString& folder) {
  const QString path = MailAttachmentPath(report_.title, folder);
  if (!ExportTo(ExportFormat::Pdf, path)) return false;
  if (!prompts_.OpenUrl(MailDraftUrl(report_.title, path))) {
    prompts_.ShowError(this, tr("Send by e-mail"),
                        tr("No e-mail program could be opened.\n\nThe report was saved as\n%1\n"
                           "Attach this file to a message yourself.")
                            .arg(QDir::toNativeSeparators(path)));
    return false;
  }
  prompts_.ShowInfo(this, tr("Send by e-mail"),
                     tr("The report was saved as\n%1\n\nYour e-mail program opens a new message: "
                        "attach this file to it before sending.")
                         .arg(QDir::toNativeSeparators(path)));
  return true;
}

void PreviewWindow::OpenPrepared() {
  const QString path = prompts_.OpenFileName(
      this, tr("Open a saved report"), lastFolder_.isEmpty() ? QDir::homePath() : lastFolder_,
      tr("Saved reports (*.orp);;All files (*)"));
  if (path.isEmpty()) return;
  lastFolder_ = QFileInfo(path).absolutePath();
  LoadPreparedFile(path);
}

void PreviewWindow::SavePrepared() {
  const QString path = prompts_.SaveFileName(this, tr("Save the report"), DefaultFileName(".orp"),
                                              tr("Saved reports (*.orp)"));
  if (path.isEmpty()) return;
  lastFolder_ = QFileInfo(path).absolutePath();
  SavePreparedFile(WithExtension(path, ".orp"));
}

bool PreviewWindow::SavePreparedFile(const QString& path) {
  try {
    orv::reporting::SavePrepared(report_, path);
  } catch (const std::exception& e) {
    prompts_.ShowError(this, tr("Save the report"), ErrorText(e));
    return false;
  }
  ShowStatus(tr("Saved %1").arg(QDir::toNativeSeparators(path)));
  return true;
}

bool PreviewWindow::LoadPreparedFile(const QString& path) {
  try {
    SetReport(LoadPrepared(path));
  } catch (const std::exception& e) {
    prompts_.ShowError(this, tr("Open a saved report"), ErrorText(e));
    return false;
  }
  return true;
}

}  // namespace orv::reporting
