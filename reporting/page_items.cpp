#include "reporting/page_items.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <unordered_map>

#include "reporting/formatting.h"

namespace orv::reporting {

namespace {

// How an item's record holds its text and number.
enum class TextMode : unsigned char {
  Text,       // payload: text id; the number is 0
  Formatted,  // payload: the number; the text is the shape's format applied to it
  Both,       // payload: index of an Extra
};

struct ItemShape {
  ItemKind kind;
  bool hasNumber;
  TextMode mode;
  short style;
  short format;
  int picture;
  float x, w, h, startAngle, spanAngle;
  uint32_t numberFormat;  // Formatted: text id of the display format

  // Bitwise, so that -0 and 0 (or two NaNs) stay what they were.
  bool operator==(const ItemShape& o) const {
    return kind == o.kind && hasNumber == o.hasNumber && mode == o.mode && style == o.style &&
           format == o.format && picture == o.picture && Bits(x) == Bits(o.x) && Bits(w) == Bits(o.w) &&
           Bits(h) == Bits(o.h) && Bits(startAngle) == Bits(o.startAngle) &&
           Bits(spanAngle) == Bits(o.spanAngle) && numberFormat == o.numberFormat;
  }
  static uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }
};

struct ShapeHash {
  size_t operator()(const ItemShape& s) const {
    uint64_t h = static_cast<uint64_t>(s.kind) | static_cast<uint64_t>(s.hasNumber) << 8 |
                 static_cast<uint64_t>(s.mode) << 16 | static_cast<uint64_t>(static_cast<uint16_t>(s.style)) << 24 |
                 static_cast<uint64_t>(static_cast<uint16_t>(s.format)) << 40;
    for (uint64_t v : {static_cast<uint64_t>(static_cast<uint32_t>(s.picture)), uint64_t{ItemShape::Bits(s.x)},
                       uint64_t{ItemShape::Bits(s.w)}, uint64_t{ItemShape::Bits(s.h)},
                       uint64_t{ItemShape::Bits(s.startAngle)}, uint64_t{ItemShape::Bits(s.spanAngle)},
                       uint64_t{s.numberFormat}})
      h = (h ^ v) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h ^ (h >> 29));
  }
};

// Payload words an item of each text mode takes.
size_t WordsOf(TextMode m) { return m == TextMode::Formatted ? 2 : 1; }

}  // namespace

class ItemPool {
 public:
  // The id of `text`. A text handed in again as the same QString (a field's stored text, an
  // object's literal, a display format) is found by the address of its characters, without
  // hashing them: each recent entry holds its text, so that address cannot be freed and taken
  // by another text while the entry lasts. Unowned characters (raw or static data) are
  // interned as they come.
  uint32_t InternText(const QString& text) {
    if (text.capacity() == 0) return texts.Intern(text);  // no characters of its own
    const auto address = reinterpret_cast<uint64_t>(text.constData());
    Recent& r = recent_[(address * 0x9E3779B97F4A7C15ull) >> (64 - kRecentBits)];
    if (r.text.constData() != text.constData() || r.text.size() != text.size() || r.text.capacity() == 0) {
      r.id = texts.Intern(text);
      r.text = text;
    }
    return r.id;
  }
  const QString& text(uint32_t id) const { return texts.at(id); }

  uint32_t Intern(const ItemShape& s) {
    auto [it, added] = shapeIds_.try_emplace(s, static_cast<uint32_t>(shapes_.size()));
    if (added) shapes_.push_back(s);
    return it->second;
  }
  const ItemShape& shape(uint32_t id) const { return shapes_[id]; }

  // The text id of a display format, parsed once so that items read back format by it alone.
  uint32_t InternFormat(const QString& format) {
    const uint32_t id = InternText(format);
    formats_.try_emplace(id, format);
    return id;
  }
  // REQUIRES `id` came from InternFormat.
  const NumberFormat& format(uint32_t id) const { return formats_.at(id); }

  // A sequence of shapes is a node of a tree: its last shape and the sequence before it.
  struct Sequence {
    uint32_t parent;  // kNone for a sequence of one shape
    uint32_t shape;
    uint32_t length;
    uint32_t wordsBefore;  // payload words of the shapes before the last one
  };
  static constexpr uint32_t kNone = UINT32_MAX;

  // The sequence `parent` (or none) followed by `shape`.
  uint32_t Extend(uint32_t parent, uint32_t shape) {
    const uint64_t key = (static_cast<uint64_t>(parent) << 32) | shape;
    auto [it, added] = next_.try_emplace(key, static_cast<uint32_t>(sequences_.size()));
    if (added) {
      const Sequence& p = parent == kNone ? Sequence{kNone, 0, 0, 0} : sequences_[parent];
      const uint32_t words = parent == kNone ? 0 : p.wordsBefore + static_cast<uint32_t>(WordsOf(shapes_[p.shape].mode));
      sequences_.push_back({parent, shape, p.length + 1, words});
    }
    return it->second;
  }
  // The first `length` shapes of `seq`. REQUIRES 1 <= length <= sequence(seq).length.
  uint32_t Prefix(uint32_t seq, uint32_t length) const {
    while (sequences_[seq].length > length) seq = sequences_[seq].parent;
    return seq;
  }
  const Sequence& sequence(uint32_t id) const { return sequences_[id]; }

 private:
  static constexpr int kRecentBits = 8;
  static constexpr size_t kRecent = size_t{1} << kRecentBits;
  struct Recent {
    QString text;  // holds the characters at the address the entry is found by
    uint32_t id = 0;
  };

  textpool::TextPool texts;
  std::vector<Recent> recent_ = std::vector<Recent>(kRecent);
  std::vector<ItemShape> shapes_;
  std::unordered_map<ItemShape, uint32_t, ShapeHash> shapeIds_;
  std::vector<Sequence> sequences_;
  std::unordered_map<uint64_t, uint32_t> next_;
  std::unordered_map<uint32_t, NumberFormat> formats_;  // by the format's text id
};

PageItems::PageItems(std::shared_ptr<ItemPool> pool) : pool_(std::move(pool)) {}

std::shared_ptr<ItemPool> NewItemPool() { return std::make_shared<ItemPool>(); }

ItemPool& PageItems::Pool() {
  if (!pool_) pool_ = NewItemPool();
  return *pool_;
}

void PageItems::Push(const DrawItem& item, const QString* numberFormat, bool formatted) {
  ItemPool& pool = Pool();
  ItemShape s{item.kind, item.hasNumber, TextMode::Text, item.style, item.format, item.picture,
              item.x, item.w, item.h, item.startAngle, item.spanAngle, 0};
  uint32_t words[2] = {0, 0};
  const uint32_t format = item.hasNumber && numberFormat ? pool.InternFormat(*numberFormat) : 0;
  if (item.hasNumber && numberFormat && (formatted || pool.format(format).Format(item.number) == item.text)) {
    s.mode = TextMode::Formatted;
    s.numberFormat = format;
    std::memcpy(words, &item.number, sizeof item.number);
  } else if (std::bit_cast<uint64_t>(item.number) == 0) {
    words[0] = pool.InternText(item.text);
  } else {
    s.mode = TextMode::Both;
    words[0] = static_cast<uint32_t>(extras_.size());
    extras_.push_back({item.number, pool.InternText(item.text)});
  }
  PushShaped(pool.Intern(s), item.y, words, WordsOf(s.mode));
}

void PageItems::PushShaped(uint32_t shape, float y, const uint32_t* words, size_t count) {
  ItemPool& pool = Pool();
  if (size_ >= UINT32_MAX || words_.size() + count > UINT32_MAX)
    throw std::length_error("too many items on a page");
  if (!runs_.empty() && std::bit_cast<uint32_t>(runs_.back().y) == std::bit_cast<uint32_t>(y)) {
    runs_.back().sequence = pool.Extend(runs_.back().sequence, shape);
  } else {
    runs_.push_back({static_cast<uint32_t>(size_), pool.Extend(ItemPool::kNone, shape), y,
                     static_cast<uint32_t>(words_.size())});
  }
  words_.insert(words_.end(), words, words + count);
  ++size_;
}

std::pair<const PageItems::Run*, uint32_t> PageItems::Locate(size_t i) const {
  const auto run = std::upper_bound(runs_.begin(), runs_.end(), i,
                                    [](size_t item, const Run& r) { return item < r.firstItem; }) - 1;
  return {&*run, pool_->Prefix(run->sequence, static_cast<uint32_t>(i - run->firstItem + 1))};
}

DrawItem PageItems::operator[](size_t i) const {
  const auto [run, seq] = Locate(i);
  const ItemPool::Sequence& q = pool_->sequence(seq);
  const ItemShape& s = pool_->shape(q.shape);
  const uint32_t* words = words_.data() + run->firstWord + q.wordsBefore;
  DrawItem it;
  it.kind = s.kind;
  it.hasNumber = s.hasNumber;
  it.style = s.style;
  it.format = s.format;
  it.picture = s.picture;
  it.x = s.x;
  it.y = run->y;
  it.w = s.w;
  it.h = s.h;
  it.startAngle = s.startAngle;
  it.spanAngle = s.spanAngle;
  switch (s.mode) {
    case TextMode::Text:
      it.text = pool_->text(words[0]);
      break;
    case TextMode::Formatted:
      std::memcpy(&it.number, words, sizeof it.number);
      it.text = pool_->format(s.numberFormat).Format(it.number);
      break;
    case TextMode::Both: {
      const Extra& e = extras_[words[0]];
      it.number = e.number;
      it.text = pool_->text(e.text);
      break;
    }
  }
  return it;
}

std::vector<DrawItem> PageItems::ToVector() const {
  std::vector<DrawItem> out;
  out.reserve(size());
  for (size_t i = 0; i < size(); ++i) out.push_back((*this)[i]);
  return out;
}

void PageItems::Set(size_t i, const DrawItem& item) {
  std::vector<DrawItem> all = ToVector();
  all[i] = item;
  clear();
  for (const DrawItem& it : all) push_back(it);
}

void PageItems::resize(size_t n) {
  if (n >= size_) return;
  size_t keep = 0;
  while (keep < runs_.size() && runs_[keep].firstItem < n) ++keep;
  runs_.resize(keep);
  if (keep == 0) {
    words_.clear();
  } else {
    Run& last = runs_.back();
    last.sequence = pool_->Prefix(last.sequence, static_cast<uint32_t>(n - last.firstItem));
    const ItemPool::Sequence& q = pool_->sequence(last.sequence);
    words_.resize(last.firstWord + q.wordsBefore + WordsOf(pool_->shape(q.shape).mode));
  }
  size_ = n;
}

void PageItems::clear() {
  runs_.clear();
  words_.clear();
  extras_.clear();
  size_ = 0;
}

void PageItems::shrink_to_fit() {
  runs_.shrink_to_fit();
  words_.shrink_to_fit();
  extras_.shrink_to_fit();
}

void PageItems::MoveTailTo(size_t from, PageItems& dest, float dy) {
  if (dest.pool_ == pool_ && pool_) {
    for (size_t i = from; i < size(); ++i) {
      const auto [run, seq] = Locate(i);
      const ItemPool::Sequence& q = pool_->sequence(seq);
      const TextMode mode = pool_->shape(q.shape).mode;
      uint32_t words[2];
      std::memcpy(words, words_.data() + run->firstWord + q.wordsBefore, WordsOf(mode) * sizeof(uint32_t));
      if (mode == TextMode::Both) {
        words[0] = static_cast<uint32_t>(dest.extras_.size());
        dest.extras_.push_back(extras_[words_[run->firstWord + q.wordsBefore]]);
      }
      dest.PushShaped(q.shape, run->y + dy, words, WordsOf(mode));
    }
  } else {
    for (size_t i = from; i < size(); ++i) {
      DrawItem it = (*this)[i];
      it.y += dy;
      dest.push_back(it);
    }
  }
  resize(from);
}

bool PageItems::operator==(const PageItems& other) const {
  if (size() != other.size()) return false;
  for (size_t i = 0; i < size(); ++i)
    if (!((*this)[i] == other[i])) return false;
  return true;
}

}  // namespace orv::reporting
