// Pages: starting one with its headers, finishing it with its footer, and breaking between
// them — moving a keep-together block whole to the next page when it would be split.
#include <algorithm>

#include "reporting/preparer.h"

namespace orv::reporting {

namespace {
constexpr double kNoteTitleGap = 3;  // mm below the closing notes' title
}  // namespace

bool Preparer::HasContent() const { return y_ > contentTop_ + 1e-6; }

void Preparer::StartPage(bool withTitle, size_t reprints) {
  const PageTemplate& t = *layout_->tpl;
  page_ = PreparedPage{};
  page_.items = PageItems(pool_);
  page_.width = t.width();
  page_.height = t.height();
  page_.marginLeft = t.marginLeft;
  page_.marginTop = t.marginTop;
  page_.marginRight = t.marginRight;
  page_.marginBottom = t.marginBottom;
  for (int slot : layout_->pageAggregates) c_.aggregates[slot].Reset();
  y_ = t.marginTop;
  limit_ = t.height() - t.marginBottom;
  if (layout_->pageFooter >= 0) limit_ -= c_.bands[layout_->pageFooter].band->height;
  if (withTitle && layout_->title >= 0) PlaceBand(layout_->title);
  if (layout_->pageHeader >= 0) PlaceBand(layout_->pageHeader);
  if (layout_->columnHeader >= 0) PlaceBand(layout_->columnHeader);
  const size_t shown = std::min(reprints, reprint_.size());
  reprinting_ = true;
  for (size_t i = 0; i < shown; ++i) PlaceBand(reprint_[i]);
  reprinting_ = false;
  contentTop_ = y_;
}

void Preparer::FinishPage() {
  if (layout_->pageFooter >= 0) {
    y_ = limit_;
    PlaceBand(layout_->pageFooter);
  }
  if (!countOnly_) {
    page_.items.shrink_to_fit();
    out_->pages.push_back(std::move(page_));
  }
  page_ = PreparedPage{};
  ++finished_;
}

void Preparer::Break() {
  if (!keep_ || keep_->page != finished_ || keep_->y <= contentTop_ + 1e-6) {
    FinishPage();
    StartPage(false);
    return;
  }
  // The block started below other content on this page: carry it whole to the next page.
  PageItems block(pool_);
  page_.items.MoveTailTo(keep_->items, block, 0);
  const double blockTop = keep_->y, blockHeight = y_ - keep_->y;
  FinishPage();
  StartPage(false, keep_->reprints);  // headings opened in the block move with it
  const double dy = y_ - blockTop;
  keep_->page = finished_;
  keep_->items = page_.items.size();
  keep_->y = y_;
  block.MoveTailTo(0, page_.items, static_cast<float>(dy));
  for (size_t i = keep_->outline; i < out_->outline.size(); ++i) {
    out_->outline[i].page = finished_;
    out_->outline[i].y += dy;
  }
  y_ += blockHeight;
}

void Preparer::RunNotes() {
  if (!c_.notes) return;
  layout_ = &c_.notesLayout;
  StartPage(true);
  if (!c_.notes->title.isEmpty()) PlaceNote(c_.notes->title, c_.noteTitleStyle, kNoteTitleGap);
  for (const QString& p : c_.notes->paragraphs) PlaceNote(p, c_.noteStyle, 0);
  FinishPage();
}

void Preparer::PlaceNote(const QString& text, int style, double gapAfter) {
  const PageTemplate& t = *layout_->tpl;
  const double width = t.width() - t.marginLeft - t.marginRight;
  const double h = measurer_.Height(style, width, text);
  if (y_ + h > limit_ + 1e-6 && HasContent()) {
    FinishPage();
    StartPage(true);  // every notes page is headed by the title
  }
  if (!countOnly_) {
    DrawItem it;
    it.kind = ItemKind::Text;
    it.style = static_cast<short>(style);
    it.x = static_cast<float>(t.marginLeft);
    it.y = static_cast<float>(y_);
    it.w = static_cast<float>(width);
    it.h = static_cast<float>(h);
    it.text = text;
    page_.items.push_back(it);
  }
  y_ += h + gapAfter;
}

}  // namespace orv::reporting
