#include "reporting/ui/design_document.h"

#include <algorithm>

#include <QUndoCommand>
#include <QUndoStack>

namespace orv::reporting {

// One edit: the template and selection before and after it.
class SnapshotCommand : public QUndoCommand {
 public:
  SnapshotCommand(DesignDocument* doc, const QString& label, ReportTemplate before,
                  DesignSelection selBefore, ReportTemplate after, DesignSelection selAfter)
      : QUndoCommand(label), doc_(doc), before_(std::move(before)), after_(std::move(after)),
        selBefore_(selBefore), selAfter_(selAfter) {}
  void undo() override { doc_->Restore(before_, selBefore_); }
  void redo() override { doc_->Restore(after_, selAfter_); }

 private:
  DesignDocument* doc_;
  ReportTemplate before_, after_;
  DesignSelection selBefore_, selAfter_;
};

DesignDocument::DesignDocument(QObject* parent) : QObject(parent), undo_(new QUndoStack(this)) {
  undo_->setUndoLimit(200);
  Reset(ReportTemplate{});
}

DesignDocument::~DesignDocument() = default;

void DesignDocument::Reset(ReportTemplate t, const QString& filePath) {
  if (t.pages.empty()) t.pages.emplace_back();
  live_ = false;
  tpl_ = std::move(t);
  page_ = 0;
  selection_ = DesignSelection::Page();
  filePath_ = filePath;
  undo_->clear();
  undo_->setClean();
  emit templateChanged();
  emit selectionChanged();
}

bool DesignDocument::isModified() const { return !undo_->isClean(); }

void DesignDocument::MarkSaved(const QString& filePath) {
  filePath_ = filePath;
  undo_->setClean();
}

void DesignDocument::SetPageIndex(int page) {
  page = std::clamp(page, 0, static_cast<int>(tpl_.pages.size()) - 1);
  if (page == page_) return;
  page_ = page;
  selection_ = DesignSelection::Page();
  emit templateChanged();
  emit selectionChanged();
}

DesignSelection DesignDocument::Valid(DesignSelection s) const {
  const auto& bands = tpl_.pages[page_].bands;
  if (s.kind == DesignSelection::Kind::Band || s.kind == DesignSelection::Kind::Object) {
    if (s.band < 0 || s.band >= static_cast<int>(bands.size())) return DesignSelection::Page();
    if (s.kind == DesignSelection::Kind::Object &&
        (s.object < 0 || s.object >= static_cast<int>(bands[s.band].objects.size())))
      return DesignSelection::OfBand(s.band);
  }
  return s;
}

void DesignDocument::Select(const DesignSelection& s) {
  const DesignSelection v = Valid(s);
  if (v == selection_) return;
  selection_ = v;
  emit selectionChanged();
}

const Band* DesignDocument::selectedBand() const {
  if (selection_.kind != DesignSelection::Kind::Band &&
      selection_.kind != DesignSelection::Kind::Object)
    return nullptr;
  return &page().bands[selection_.band];
}

const ReportObject* DesignDocument::selectedObject() const {
  if (selection_.kind != DesignSelection::Kind::Object) return nullptr;
  return &page().bands[selection_.band].objects[selection_.object];
}

bool DesignDocument::Apply(const QString& label, const Edit& edit) {
  if (live_) CancelLive();
  ReportTemplate after = tpl_;
  DesignSelection sel = selection_;
  edit(after, sel);
  if (after == tpl_) {
    Select(sel);
    return false;
  }
  undo_->push(new SnapshotCommand(this, label, tpl_, selection_, std::move(after), sel));
  return true;
}

void DesignDocument::BeginLive() {
  if (live_) CancelLive();
  live_ = true;
  liveBefore_ = tpl_;
  liveSelection_ = selection_;
}

void DesignDocument::UpdateLive(const Edit& edit) {
  if (!live_) return;
  ReportTemplate t = liveBefore_;
  DesignSelection sel = liveSelection_;
  edit(t, sel);
  tpl_ = std::move(t);
  selection_ = Valid(sel);
  emit templateChanged();
}

void DesignDocument::EndLive(const QString& label) {
  if (!live_) return;
  live_ = false;
  if (tpl_ == liveBefore_) return;
  // The template already shows the result; the command's first redo just sets it again.
  undo_->push(new SnapshotCommand(this, label, std::move(liveBefore_), liveSelection_, tpl_,
                                  selection_));
  liveBefore_ = {};
}

void DesignDocument::CancelLive() {
  if (!live_) return;
  live_ = false;
  Restore(liveBefore_, liveSelection_);
  liveBefore_ = {};
}

void DesignDocument::Restore(const ReportTemplate& t, const DesignSelection& s) {
  tpl_ = t;
  if (tpl_.pages.empty()) tpl_.pages.emplace_back();
  page_ = std::clamp(page_, 0, static_cast<int>(tpl_.pages.size()) - 1);
  selection_ = Valid(s);
  emit templateChanged();
  emit selectionChanged();
}

}  // namespace orv::reporting
