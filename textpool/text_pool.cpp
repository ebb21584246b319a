#include "textpool/text_pool.h"

#include <QHash>
#include <stdexcept>

namespace orv::textpool {

namespace {

bool Same(const QString& a, const QString& b) { return a.isNull() == b.isNull() && a == b; }

size_t HashOf(const QString& s) { return qHash(QStringView(s)); }

}  // namespace

uint32_t TextPool::Intern(const QString& text) {
  // Keep at most half the slots used, so probes stay short.
  if (2 * (texts_.size() + 1) > slots_.size()) Rehash(slots_.empty() ? 64 : 2 * slots_.size());
  const size_t mask = slots_.size() - 1;
  for (size_t i = HashOf(text) & mask;; i = (i + 1) & mask) {
    const uint32_t slot = slots_[i];
    if (slot == 0) {
      if (texts_.size() >= UINT32_MAX - 1) throw std::length_error("too many different texts");
      texts_.push_back(text);
      slots_[i] = static_cast<uint32_t>(texts_.size());
      return slots_[i] - 1;
    }
    if (Same(texts_[slot - 1], text)) return slot - 1;
  }
}

void TextPool::Clear() {
  texts_.clear();
  slots_.clear();
}

void TextPool::Rehash(size_t slotCount) {
  slots_.assign(slotCount, 0);
  const size_t mask = slotCount - 1;
  for (size_t id = 0; id < texts_.size(); ++id) {
    size_t i = HashOf(texts_[id]) & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = static_cast<uint32_t>(id + 1);
  }
}

}  // namespace orv::textpool
