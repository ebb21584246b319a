// Pages: starting one with its headers, finishing it with its footer, and breaking between
// them — moving a keep-together block whole to the next page when it would be split.
#include "reporting/preparer.h"

namespace orv::reporting {

bool Preparer::HasContent() const { return y_ > contentTop_ + 1e-6; }

void Preparer::StartPage(bool first) {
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
  if (first && layout_->title >= 0) PlaceBand(layout_->title);
  if (layout_->pageHeader >= 0) PlaceBand(layout_->pageHeader);
  if (layout_->columnHeader >= 0) PlaceBand(layout_->columnHeader);
  for (int header : reprint_) PlaceBand(header);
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
  StartPage(false);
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

}  // namespace orv::reporting
