#include "reporting/ui/text_search.h"

namespace orv::reporting {

namespace {

bool Matches(const DrawItem& it, const QString& needle) {
  return it.kind == ItemKind::Text && it.text.contains(needle, Qt::CaseInsensitive);
}

}  // namespace

TextMatch FindText(const PreparedReport& r, const QString& needle, int page, int item) {
  const int pages = static_cast<int>(r.pages.size());
  if (needle.isEmpty() || pages == 0) return {};
  if (page < 0 || page >= pages) {
    page = 0;
    item = -1;
  }
  // Visit the rest of the start page, every other page in order, then the start page's head.
  for (int step = 0; step <= pages; ++step) {
    const int p = (page + step) % pages;
    const auto& items = r.pages[p].items;
    const int first = step == 0 ? item + 1 : 0;
    const int last = step == pages ? std::min<int>(item + 1, items.size()) : items.size();
    for (int i = std::max(first, 0); i < last; ++i)
      if (Matches(items[i], needle)) return {p, i, page + step >= pages};
  }
  return {};
}

}  // namespace orv::reporting
