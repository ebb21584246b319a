#pragma once
// What a user may report of one kind (companies, branches or revenue centres), by number.
// "No list loaded" and "an empty list" are different rights: the first limits nothing (the
// administrator, and the mail engine, which never loads rights), the second allows nothing.
#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "xbase/builder.h"

namespace orv::store {

class AccessList {
 public:
  static AccessList All();                            // no list loaded: everything
  static AccessList None();                           // an empty list: nothing
  static AccessList Only(std::vector<int32_t> ids);   // these numbers (Only({}) is None())

  bool all() const { return !ids_; }
  bool none() const { return ids_ && ids_->empty(); }
  bool Allows(int64_t id) const;
  // The allowed numbers in list order. REQUIRES !all().
  const std::vector<int32_t>& ids() const;

  // The numbers of `requested` this list allows, in request order.
  std::vector<int64_t> Narrow(const std::vector<int64_t>& requested) const;
  // The allowed numbers as a list; nullopt when all().
  std::optional<std::vector<int64_t>> AsNumbers() const;

  // The condition over `field` (a plain field name): nullopt for All, .F. for None,
  // (F = a OR F = b ...) otherwise.
  std::optional<xb::Term> Condition(std::string_view field) const;
  // The session text form "F = a OR F = b" of the list; "" for All (no query: every row) and
  // ".F." for None (a query that selects nothing).
  QString FilterText(std::string_view field) const;

  bool operator==(const AccessList&) const = default;

 private:
  explicit AccessList(std::optional<std::vector<int32_t>> ids) : ids_(std::move(ids)) {}
  std::optional<std::vector<int32_t>> ids_;
};

}  // namespace orv::store
