#pragma once
// The drawn items of one prepared page, kept compactly and built into DrawItems when a page is
// painted or exported. Items pushed one after another at the same y form a run (the texts of
// one band row): the run keeps that y once and the id of its sequence of shapes (kind, style,
// format, x, w, h, angles: the same for every row a band prints, so pooled); each item adds
// only its text id (4 bytes) or its number (8). Texts are interned; a number whose text is its
// display format applied to it keeps no text at all. Pages of one preparation share one pool,
// so a text repeated on every page is kept once; a page made on its own gets its own pool at
// its first item.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include <QString>

#include "textpool/text_pool.h"

namespace orv::reporting {

enum class ItemKind : unsigned char { Text, Line, Rect, Ellipse, Pie, Picture };

struct DrawItem {
  ItemKind kind = ItemKind::Text;
  bool hasNumber = false;  // Text that shows one number: `number` holds it for spreadsheets
  short style = 0;         // index into PreparedReport::styles
  short format = -1;       // Text with a number: index into PreparedReport::formats, or -1
  int picture = -1;        // Picture: index into PreparedReport::pictures
  float x = 0, y = 0, w = 0, h = 0;  // mm from the paper's top-left; Line: (x,y) to (x+w,y+h)
  float startAngle = 0, spanAngle = 0;  // Pie: degrees, counter-clockwise from 3 o'clock
  double number = 0;
  QString text;

  bool operator==(const DrawItem&) const = default;
};

// The shapes and texts the items of one or more pages refer to. Only grows.
class ItemPool;
// A new, empty pool for the pages of one preparation.
std::shared_ptr<ItemPool> NewItemPool();

class PageItems {
 public:
  // Iterates the items in drawing order, building each on access (`*it` is a value).
  class const_iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = DrawItem;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = DrawItem;
    const_iterator() = default;
    const_iterator(const PageItems* items, size_t i) : items_(items), i_(i) {}
    DrawItem operator*() const { return (*items_)[i_]; }
    const_iterator& operator++() { ++i_; return *this; }
    const_iterator operator++(int) { const_iterator r = *this; ++i_; return r; }
    bool operator==(const const_iterator& o) const { return i_ == o.i_; }

   private:
    const PageItems* items_ = nullptr;
    size_t i_ = 0;
  };

  PageItems() = default;
  // Items that intern into `pool` (shared with the other pages of a preparation).
  explicit PageItems(std::shared_ptr<ItemPool> pool);

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // The item at `i`, built. REQUIRES i < size().
  DrawItem operator[](size_t i) const;
  DrawItem front() const { return (*this)[0]; }
  DrawItem back() const { return (*this)[size() - 1]; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }
  // Every item, built.
  std::vector<DrawItem> ToVector() const;

  void push_back(const DrawItem& item) { Push(item, nullptr, false); }
  // Appends a text item whose text is `numberFormat` applied to its number (when it is not,
  // the text is kept as well, so the item reads back unchanged whatever the caller passes).
  void push_back(const DrawItem& item, const QString& numberFormat) { Push(item, &numberFormat, false); }
  // The same for a text made as `numberFormat` applied to its number (NumberFormat::Format, or
  // FormatValue of a Number): it is not formatted again to be checked. REQUIRES item.hasNumber.
  void push_formatted(const DrawItem& item, const QString& numberFormat) { Push(item, &numberFormat, true); }
  // Replaces the item at `i` (rebuilds the page: for tests and tools, not for preparing).
  // REQUIRES i < size().
  void Set(size_t i, const DrawItem& item);
  // Keeps the first `n` items. REQUIRES n <= size().
  void resize(size_t n);
  void reserve(size_t n) { words_.reserve(n); }
  void clear();
  // Gives back the room reserved for further items (a page that is finished).
  void shrink_to_fit();
  // Moves the items from `from` on to the end of `dest`, lowered by `dy` mm. REQUIRES from <= size().
  void MoveTailTo(size_t from, PageItems& dest, float dy);

  bool operator==(const PageItems& other) const;

 private:
  struct Run {  // consecutive items at one y
    uint32_t firstItem;
    uint32_t sequence;   // pooled sequence of the run's shapes
    float y;
    uint32_t firstWord;  // the run's payload in words_
  };
  struct Extra {  // a number shown by a text other than its format's
    double number;
    uint32_t text;
  };

  ItemPool& Pool();
  // The run holding item `i` and the pooled sequence of its shapes up to that item.
  std::pair<const Run*, uint32_t> Locate(size_t i) const;
  // `formatted`: the text is `numberFormat` applied to the number, by the caller's making.
  void Push(const DrawItem& item, const QString* numberFormat, bool formatted);
  // Appends an item of pooled shape `shape` with its payload words.
  void PushShaped(uint32_t shape, float y, const uint32_t* words, size_t count);

  std::shared_ptr<ItemPool> pool_;
  std::vector<Run> runs_;
  std::vector<uint32_t> words_;  // per item: text id, number (2 words) or index into extras_
  std::vector<Extra> extras_;
  size_t size_ = 0;
};

}  // namespace orv::reporting
