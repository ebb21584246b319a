#pragma once
// Which rows of ESTBCNFG.DBF a report run reads: the "Companies:" and "Branches:" criteria,
// and on an interactive run the user's access filters, turned into one typed query.
#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "xbase/builder.h"

namespace orv::reports {

struct SelectionInputs {
  // The criteria rows: nullopt when the row is missing, an empty list when it is empty.
  std::optional<std::vector<int64_t>> companies;
  std::optional<std::vector<int64_t>> branches;
  // An interactive run is limited to what the access filters below allow; an empty access
  // filter allows nothing. An export run ignores them (the mail engine's are always empty).
  bool interactive = false;
  QString companiesAccess;  // e.g. "CEN_NO = 1 OR CEN_NO = 3"
  QString branchesAccess;   // e.g. "EST_NO = 2 OR EST_NO = 5"
};

// The query over ESTBCNFG.DBF, or nullopt for every branch. Export run: the companies part
// AND the branches part, each only when its list has entries. Interactive run: the same,
// further restricted to the companies and branches the access filters allow (".F." when one
// of them is empty). Throws CriteriaError for a malformed access filter.
std::optional<xb::Term> BranchSelection(const SelectionInputs& in);

// The numbers an access filter of the session state allows: terms "<field> = <number>"
// joined by OR, each term and the whole optionally in parentheses; "" allows nothing (an
// empty list). Throws CriteriaError naming `what` when the text has any other form.
std::vector<int64_t> ParseAccessFilter(const QString& text, std::string_view field, const QString& what);

}  // namespace orv::reports
