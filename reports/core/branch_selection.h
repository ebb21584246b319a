#pragma once
// Which rows of ESTBCNFG.DBF a report run reads: the "Companies:" and "Branches:" criteria,
// and on an interactive run the user's rights, turned into one typed query.
#include <cstdint>
#include <optional>
#include <vector>

#include "store/access_list.h"
#include "xbase/builder.h"

namespace orv::reports {

struct SelectionInputs {
  // The criteria rows: nullopt when the row is missing, an empty list when it is empty.
  std::optional<std::vector<int64_t>> companies;
  std::optional<std::vector<int64_t>> branches;
  // An interactive run is limited to the user's rights below; an export run ignores them
  // (the mail engine never loads rights).
  bool interactive = false;
  store::AccessList companiesAccess = store::AccessList::All();  // by CEN_NO
  store::AccessList branchesAccess = store::AccessList::All();   // by EST_NO
};

// The query over ESTBCNFG.DBF, or nullopt for every branch. Export run: the companies part
// AND the branches part, each only when its list has entries. Interactive run: each list
// with entries narrowed to the rights, a missing or empty one replaced by the rights (no part
// when they are All); ".F." when a list ends up empty (rights None, or nothing of the
// list allowed).
std::optional<xb::Term> BranchSelection(const SelectionInputs& in);

// What an interactive run may select of one kind: the criteria list (nullopt: missing)
// narrowed to `rights`, or the rights themselves when the list is missing or empty. nullopt
// means no limit; an empty list means nothing.
std::optional<std::vector<int64_t>> WithinRights(const std::optional<std::vector<int64_t>>& asked,
                                                 const store::AccessList& rights);

}  // namespace orv::reports
