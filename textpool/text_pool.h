#pragma once
// Interned texts: each distinct text is kept once and named by a dense id. Columns of
// in-memory datasets and prepared reports store a 4-byte id per cell or item instead of a
// QString each; a text is shared (implicitly, by QString's reference count) with whoever
// handed it in, and outlives them.
#include <QString>
#include <cstdint>
#include <vector>

namespace orv::textpool {

class TextPool {
 public:
  // The id of `text`, adding it when new. A null and an empty text are different texts.
  // Ids are dense (0, 1, 2, ...) and stay valid until Clear.
  uint32_t Intern(const QString& text);
  // The text of `id`. REQUIRES id < size(); the reference is valid until the next Intern.
  const QString& at(uint32_t id) const { return texts_[id]; }
  size_t size() const { return texts_.size(); }
  // Forgets every text; earlier ids become invalid.
  void Clear();

 private:
  void Rehash(size_t slotCount);

  std::vector<QString> texts_;
  std::vector<uint32_t> slots_;  // open addressing, power-of-two size: id + 1, 0 = empty
};

}  // namespace orv::textpool
