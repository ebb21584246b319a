#include "store/access_list.h"

#include <algorithm>

#include "store/error.h"

namespace orv::store {

AccessList AccessList::All() { return AccessList(std::nullopt); }
AccessList AccessList::None() { return AccessList(std::vector<int32_t>{}); }
AccessList AccessList::Only(std::vector<int32_t> ids) { return AccessList(std::move(ids)); }

bool AccessList::Allows(int64_t id) const {
  return !ids_ || std::find(ids_->begin(), ids_->end(), id) != ids_->end();
}

const std::vector<int32_t>& AccessList::ids() const {
  if (!ids_) throw StoreError(QStringLiteral("An access list without limit has no numbers to list"));
  return *ids_;
}

std::vector<int64_t> AccessList::Narrow(const std::vector<int64_t>& requested) const {
  std::vector<int64_t> out;
  for (int64_t id : requested)
    if (Allows(id)) out.push_back(id);
  return out;
}

std::optional<std::vector<int64_t>> AccessList::AsNumbers() const {
  if (!ids_) return std::nullopt;
  return std::vector<int64_t>(ids_->begin(), ids_->end());
}

std::optional<xb::Term> AccessList::Condition(std::string_view field) const {
  if (!ids_) return std::nullopt;
  if (ids_->empty()) return xb::Term::Bool(false);
  return xb::Term::AnyOf(xb::Term::Field(field), *AsNumbers());
}

QString AccessList::FilterText(std::string_view field) const {
  if (!ids_) return {};
  if (ids_->empty()) return QString::fromStdString(xb::Term::Bool(false).text());
  const QString name = QString::fromLatin1(field.data(), static_cast<qsizetype>(field.size()));
  QString text;
  for (int32_t id : *ids_) {
    if (!text.isEmpty()) text += QStringLiteral(" OR ");
    text += QStringLiteral("%1 = %2").arg(name).arg(id);
  }
  return text;
}

}  // namespace orv::store
