#include "reporting/ui/designer_window.h"

#include <algorithm>
#include <cmath>

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>

#include "reporting/error.h"
#include "reporting/template_file.h"
#include "reporting/ui/design_canvas.h"
#include "reporting/ui/design_document.h"
#include "reporting/ui/expression_editor.h"
#include "reporting/ui/field_tree.h"
#include "framework/icons.h"
#include "reporting/ui/preview_window.h"
#include "reporting/ui/property_panel.h"
#include "reporting/ui/template_defaults.h"
#include "framework/user_prompts.h"

namespace orv::reporting {

using framework::Glyph;
using framework::MakeIcon;

namespace {

QString TemplateFilter() { return QObject::tr("Report templates (*.fr3)"); }

QWidget* Titled(const QString& title, QWidget* body) {
  auto* box = new QWidget;
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  auto* label = new QLabel(title);
  label->setContentsMargins(8, 6, 8, 6);
  label->setStyleSheet("QLabel { background: #dde4ec; font-weight: bold; color: #1f2d3d; }");
  v->addWidget(label);
  v->addWidget(body, 1);
  return box;
}

}  // namespace

DesignerWindow::DesignerWindow(Report* report, std::vector<const DataSource*> sources, UserPrompts& prompts,
                               QWidget* parent)
    : QDialog(parent), report_(report), sources_(std::move(sources)), prompts_(prompts) {
  folder_ = QDir::current().filePath(QStringLiteral("OVReports"));
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  resize(1280, 820);

  doc_ = new DesignDocument(this);
  const ReportTemplate& start = report_->reportTemplate();
  doc_->Reset(start.isEmpty() ? orv::reporting::NewTemplate() : start);

  canvas_ = new DesignCanvas(doc_);
  scroll_ = new QScrollArea;
  scroll_->setWidget(canvas_);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  scroll_->viewport()->installEventFilter(this);

  fields_ = new FieldTree;
  fields_->Fill(sources_, doc_->tpl());
  properties_ = new PropertyPanel(doc_, prompts_);
  QStringList names;
  for (const DataSource* s : sources_) names << s->name();
  properties_->SetDatasets(names);
  properties_->SetExpressionEditor(
      [this](const QString& text, bool textMode) { return EditExpression(text, textMode); });

  auto* splitter = new QSplitter(Qt::Horizontal);
  splitter->addWidget(Titled(tr("Data"), fields_));
  splitter->addWidget(scroll_);
  splitter->addWidget(Titled(tr("Properties"), properties_));
  splitter->setStretchFactor(0, 0);
  splitter->setStretchFactor(1, 1);
  splitter->setStretchFactor(2, 0);
  splitter->setSizes({210, 730, 340});
  splitter->setChildrenCollapsible(false);

  BuildToolbar();
  auto* statusBar = new QStatusBar;
  position_ = new QLabel;
  statusBar->addWidget(position_, 1);
  statusBar->addPermanentWidget(new QLabel(tr("Drag fields onto bands; Alt while dragging moves freely")));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(toolbar_);
  layout->addWidget(splitter, 1);
  layout->addWidget(statusBar);

  connect(canvas_, &DesignCanvas::positionChanged, position_, &QLabel::setText);
  connect(canvas_, &DesignCanvas::textEditRequested, this, &DesignerWindow::EditSelectedText);
  connect(canvas_, &DesignCanvas::insertDisarmed, this, [this] {
    if (QAction* a = insertGroup_->checkedAction()) a->setChecked(false);
  });
  connect(doc_->undoStack(), &QUndoStack::cleanChanged, this, &DesignerWindow::UpdateTitle);
  connect(doc_->undoStack(), &QUndoStack::indexChanged, this, [this] { touched_ = true; });
  connect(doc_, &DesignDocument::templateChanged, this, &DesignerWindow::UpdatePages);
  connect(doc_, &DesignDocument::templateChanged, this, [this] {
    if (fitWidth_) FitCanvasWidth();  // the paper may have changed
  });
  UpdatePages();
  UpdateTitle();
}

DesignerWindow::~DesignerWindow() {
  // The undo stack signals while it is torn down with the document; this is no longer a
  // DesignerWindow by then.
  doc_->undoStack()->disconnect(this);
  doc_->disconnect(this);
}

void DesignerWindow::BuildToolbar() {
  toolbar_ = new QToolBar;
  toolbar_->setIconSize(QSize(22, 22));
  auto add = [this](Glyph g, const QString& tip, auto slot, const QKeySequence& key = {}) {
    QAction* a = toolbar_->addAction(MakeIcon(g), tip);
    a->setToolTip(key.isEmpty() ? tip : QString("%1 (%2)").arg(tip, key.toString(QKeySequence::NativeText)));
    if (!key.isEmpty()) a->setShortcut(key);
    connect(a, &QAction::triggered, this, slot);
    return a;
  };
  add(Glyph::New, tr("New report"), [this] { NewTemplate(); }, QKeySequence::New);
  add(Glyph::Open, tr("Open"), [this] { Open(); }, QKeySequence::Open);
  add(Glyph::Save, tr("Save"), [this] { Save(); }, QKeySequence::Save);
  add(Glyph::SaveAs, tr("Save as"), [this] { SaveAs(); }, QKeySequence::SaveAs);
  toolbar_->addSeparator();
  QAction* undo = doc_->undoStack()->createUndoAction(this, tr("Undo"));
  undo->setIcon(MakeIcon(Glyph::Undo));
  undo->setShortcut(QKeySequence::Undo);
  QAction* redo = doc_->undoStack()->createRedoAction(this, tr("Redo"));
  redo->setIcon(MakeIcon(Glyph::Redo));
  redo->setShortcut(QKeySequence::Redo);
  toolbar_->addAction(undo);
  toolbar_->addAction(redo);
  toolbar_->addSeparator();

  insertGroup_ = new QActionGroup(this);
  insertGroup_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  const std::tuple<Glyph, QString, ObjectKind, ShapeKind> inserts[] = {
      {Glyph::Text, tr("Text"), ObjectKind::Text, ShapeKind::Rectangle},
      {Glyph::Line, tr("Line"), ObjectKind::Line, ShapeKind::Rectangle},
      {Glyph::Rectangle, tr("Rectangle"), ObjectKind::Shape, ShapeKind::Rectangle},
      {Glyph::Ellipse, tr("Ellipse"), ObjectKind::Shape, ShapeKind::Ellipse},
      {Glyph::Picture, tr("Picture"), ObjectKind::Picture, ShapeKind::Rectangle}};
  for (const auto& [glyph, name, kind, shape] : inserts) {
    QAction* a = toolbar_->addAction(MakeIcon(glyph), name);
    a->setToolTip(tr("Insert a %1: then click on a band").arg(name.toLower()));
    a->setCheckable(true);
    insertGroup_->addAction(a);
    connect(a, &QAction::toggled, this, [this, kind = kind, shape = shape](bool on) {
      if (on) canvas_->ArmInsert(kind, shape);
      else if (!insertGroup_->checkedAction()) canvas_->DisarmInsert();
    });
  }
  auto* more = new QToolButton;
  more->setText(tr("More"));
  more->setToolTip(tr("Charts and cross tables"));
  more->setPopupMode(QToolButton::InstantPopup);
  auto* moreMenu = new QMenu(more);
  moreMenu->addAction(tr("Chart"), this, [this] { canvas_->ArmInsert(ObjectKind::Chart); });
  moreMenu->addAction(tr("Cross table"), this, [this] { canvas_->ArmInsert(ObjectKind::CrossTab); });
  more->setMenu(moreMenu);
  toolbar_->addWidget(more);

  auto* bandButton = new QToolButton;
  bandButton->setIcon(MakeIcon(Glyph::Band));
  bandButton->setText(tr("Band"));
  bandButton->setToolTip(tr("Add a band"));
  bandButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  bandButton->setPopupMode(QToolButton::InstantPopup);
  auto* bandMenu = new QMenu(bandButton);
  for (BandKind k : {BandKind::ReportTitle, BandKind::PageHeader, BandKind::ColumnHeader,
                     BandKind::Header, BandKind::GroupHeader, BandKind::MasterData,
                     BandKind::DetailData, BandKind::SubDetail, BandKind::GroupFooter,
                     BandKind::Footer, BandKind::ReportSummary, BandKind::PageFooter})
    bandMenu->addAction(BandKindName(k), this, [this, k] { AddBand(k); });
  bandButton->setMenu(bandMenu);
  toolbar_->addWidget(bandButton);
  add(Glyph::Delete, tr("Delete the selection"), [this] { canvas_->DeleteSelection(); });
  toolbar_->addSeparator();

  auto* zoom = new QComboBox;
  zoom->addItem(tr("Page width"), 0);
  for (int pct : {50, 75, 100, 125, 150, 200}) zoom->addItem(QString("%1%").arg(pct), pct);
  zoom->setCurrentIndex(0);
  zoom->setToolTip(tr("Zoom"));
  connect(zoom, &QComboBox::activated, this, [this, zoom](int i) {
    fitWidth_ = zoom->itemData(i).toInt() == 0;
    if (fitWidth_) FitCanvasWidth();
    else canvas_->SetZoom(zoom->itemData(i).toInt() / 100.0);
  });
  toolbar_->addWidget(zoom);
  pageBox_ = new QComboBox;
  pageBox_->setToolTip(tr("Page of the template"));
  connect(pageBox_, &QComboBox::activated, doc_, &DesignDocument::SetPageIndex);
  pageAction_ = toolbar_->addWidget(pageBox_);
  toolbar_->addSeparator();
  QAction* preview = add(Glyph::Preview, tr("Preview"), [this] { Preview(); }, QKeySequence(Qt::CTRL | Qt::Key_P));
  if (auto* b = qobject_cast<QToolButton*>(toolbar_->widgetForAction(preview)))
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

  auto* spacer = new QWidget;
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  toolbar_->addWidget(spacer);
  add(Glyph::Close, tr("Close"), [this] { accept(); });
}

void DesignerWindow::FitCanvasWidth() {
  const double paperPx = doc_->page().width() * canvas_->logicalDpiX() / 25.4;
  const double room = scroll_->viewport()->width() - 2 * DesignGeometry::kMargin - 2;
  const double zoom = std::clamp(room / paperPx, 0.4, 2.0);
  if (std::abs(zoom - canvas_->zoom()) > 1e-3) canvas_->SetZoom(zoom);
}

bool DesignerWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == scroll_->viewport() && event->type() == QEvent::Resize && fitWidth_)
    FitCanvasWidth();
  return QDialog::eventFilter(watched, event);
}

void DesignerWindow::UpdateTitle() {
  const QString file = doc_->filePath().isEmpty() ? tr("new report") : QFileInfo(doc_->filePath()).fileName();
  setWindowTitle(tr("Report designer - %1%2").arg(file, doc_->isModified() ? "*" : ""));
}

void DesignerWindow::UpdatePages() {
  const auto& pages = doc_->tpl().pages;
  pageBox_->clear();
  for (const PageTemplate& p : pages) pageBox_->addItem(p.name);
  pageBox_->setCurrentIndex(doc_->pageIndex());
  pageAction_->setVisible(pages.size() > 1);
}

void DesignerWindow::SetTemplateFile(const QString& path) {
  doc_->MarkSaved(path);
  UpdateTitle();
}

std::optional<QString> DesignerWindow::EditExpression(const QString& text, bool textMode) {
  ExpressionEditor editor(textMode ? ExpressionEditor::Mode::Text : ExpressionEditor::Mode::Expression,
                          doc_->tpl(), sources_, this);
  editor.SetText(text);
  if (prompts_.ExecModal(editor) != QDialog::Accepted) return std::nullopt;
  return editor.text();
}

void DesignerWindow::EditSelectedText() {
  const ReportObject* o = doc_->selectedObject();
  if (!o || o->kind != ObjectKind::Text) return;
  const DesignSelection s = doc_->selection();
  const int page = doc_->pageIndex();
  if (auto text = EditExpression(o->text, true)) {
    doc_->Apply(tr("Edit text"), [&](ReportTemplate& t, DesignSelection&) {
      t.pages[page].bands[s.band].objects[s.object].text = *text;
    });
  }
}

void DesignerWindow::AddBand(BandKind kind) {
  const int page = doc_->pageIndex();
  const Band* selected = doc_->selectedBand();
  const int after = selected ? doc_->selection().band : -1;
  Band band = orv::reporting::NewBand(kind, doc_->tpl());
  const int at = InsertBandIndex(doc_->page(), kind, after);
  doc_->Apply(tr("Add %1").arg(band.name), [&](ReportTemplate& t, DesignSelection& s) {
    auto& bands = t.pages[page].bands;
    bands.insert(bands.begin() + at, band);
    s = DesignSelection::OfBand(at);
  });
}

void DesignerWindow::NewTemplate() {
  if (doc_->isModified()) {
    switch (prompts_.AskSaveChanges(this, tr("the report"))) {
      case UserPrompts::SaveChoice::Save:
        if (!Save()) return;
        break;
      case UserPrompts::SaveChoice::Discard: break;
      case UserPrompts::SaveChoice::Cancel: return;
    }
  }
  doc_->Reset(orv::reporting::NewTemplate());
  touched_ = true;
  fields_->Fill(sources_, doc_->tpl());
  UpdateTitle();
}

void DesignerWindow::Open() {
  if (doc_->isModified()) {
    switch (prompts_.AskSaveChanges(this, tr("the report"))) {
      case UserPrompts::SaveChoice::Save:
        if (!Save()) return;
        break;
      case UserPrompts::SaveChoice::Discard: break;
      case UserPrompts::SaveChoice::Cancel: return;
    }
  }
  const QString start = doc_->filePath().isEmpty() ? folder_ : doc_->filePath();
  const QString path = prompts_.OpenFileName(this, tr("Open a report template"), start, TemplateFilter());
  if (!path.isEmpty()) OpenFile(path);
}

bool DesignerWindow::OpenFile(const QString& path) {
  if (!QFileInfo::exists(path)) {
    prompts_.ShowError(this, tr("Open a report template"), tr("%1 does not exist.").arg(path));
    return false;
  }
  try {
    ReportTemplate t = LoadTemplate(path);
    doc_->Reset(t.isEmpty() ? orv::reporting::NewTemplate() : std::move(t), path);
  } catch (const std::exception& e) {
    prompts_.ShowError(this, tr("Open a report template"), QString::fromUtf8(e.what()));
    return false;
  }
  touched_ = true;
  saved_ = doc_->tpl();
  fields_->Fill(sources_, doc_->tpl());
  UpdateTitle();
  return true;
}

bool DesignerWindow::Save() {
  properties_->ApplyEditInProgress();
  if (doc_->filePath().isEmpty()) return SaveAs();
  return SaveFile(doc_->filePath());
}

bool DesignerWindow::SaveAs() {
  properties_->ApplyEditInProgress();
  QString start = doc_->filePath();
  if (start.isEmpty()) {
    const QString name = doc_->tpl().name.isEmpty() ? tr("Report") : doc_->tpl().name;
    start = QDir(folder_).filePath(name + ".fr3");
  }
  QString path = prompts_.SaveFileName(this, tr("Save the report template"), start, TemplateFilter());
  if (path.isEmpty()) return false;
  if (!path.endsWith(".fr3", Qt::CaseInsensitive)) path += ".fr3";
  return SaveFile(path);
}

bool DesignerWindow::SaveFile(const QString& path) {
  try {
    SaveTemplate(doc_->tpl(), path);
  } catch (const std::exception& e) {
    prompts_.ShowError(this, tr("Save the report template"), QString::fromUtf8(e.what()));
    return false;
  }
  doc_->MarkSaved(path);
  saved_ = doc_->tpl();
  touched_ = true;
  UpdateTitle();
  return true;
}

std::unique_ptr<PreviewWindow> DesignerWindow::CreatePreview() {
  properties_->ApplyEditInProgress();
  Report copy = *report_;
  copy.SetTemplate(doc_->tpl());
  for (const DataSource* s : sources_) copy.SetDataSource(s);
  try {
    copy.Prepare();
  } catch (const std::exception& e) {
    prompts_.ShowError(this, tr("Preview"), QString::fromUtf8(e.what()));
    return nullptr;
  }
  auto preview = std::make_unique<PreviewWindow>(prompts_, this);
  preview->SetReport(copy.prepared());
  return preview;
}

void DesignerWindow::Preview() {
  if (auto preview = CreatePreview()) prompts_.ExecModal(*preview);
}

void DesignerWindow::done(int result) {
  properties_->ApplyEditInProgress();
  bool discard = false;
  if (doc_->isModified()) {
    switch (prompts_.AskSaveChanges(this, tr("the report"))) {
      case UserPrompts::SaveChoice::Save:
        if (!Save()) return;
        break;
      case UserPrompts::SaveChoice::Discard: discard = true; break;
      case UserPrompts::SaveChoice::Cancel: return;
    }
  }
  if (touched_) {
    if (!discard) report_->SetTemplate(doc_->tpl());
    else if (saved_) report_->SetTemplate(*saved_);
  }
  QDialog::done(result);
}

}  // namespace orv::reporting
