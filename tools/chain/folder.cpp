#include "tools/chain/folder.h"

namespace orv::chain {

const char* NameStyleText(NameStyle style) {
  switch (style) {
    case NameStyle::Upper: return "upper";
    case NameStyle::Lower: return "lower";
    case NameStyle::Capitalized: return "capitalized";
  }
  return "?";
}

std::string BranchFolder::FileName(Kind kind, std::string_view period) const {
  std::string name = std::string(Info(kind).prefix) + std::string(period);
  std::string ext = ".DBF";
  auto lower = [](std::string& s, size_t from) {
    for (size_t i = from; i < s.size(); ++i)
      if (s[i] >= 'A' && s[i] <= 'Z') s[i] = static_cast<char>(s[i] - 'A' + 'a');
  };
  if (style == NameStyle::Lower) {
    lower(name, 0);
    lower(ext, 0);
  } else if (style == NameStyle::Capitalized) {
    lower(name, 1);
  }
  return name + ext;
}

TableSink BranchFolder::Open(Kind kind, std::string_view period, xb::Date updated,
                             std::vector<xb::FieldSpec> fields) const {
  if (fields.empty()) fields = Info(kind).fields;
  std::string file = rel.empty() ? FileName(kind, period) : rel + "/" + FileName(kind, period);
  return TableSink(root, std::move(file), kind, std::move(fields), estNo, std::string(period), updated, ledger, tally);
}

}  // namespace orv::chain
