#include "reports/core/branch_selection.h"

namespace orv::reports {

namespace {

xb::Term Part(std::string_view field, const std::vector<int64_t>& values) {
  return xb::Term::AnyOf(xb::Term::Field(field), values);
}

void AndWith(std::optional<xb::Term>* acc, const xb::Term& t) {
  *acc = *acc ? (**acc && t) : t;
}

}  // namespace

std::optional<std::vector<int64_t>> WithinRights(const std::optional<std::vector<int64_t>>& asked,
                                                 const store::AccessList& rights) {
  if (asked && !asked->empty()) return rights.Narrow(*asked);
  return rights.AsNumbers();
}

std::optional<xb::Term> BranchSelection(const SelectionInputs& in) {
  std::optional<std::vector<int64_t>> companies = in.companies;
  std::optional<std::vector<int64_t>> branches = in.branches;
  if (in.interactive) {
    companies = WithinRights(companies, in.companiesAccess);
    branches = WithinRights(branches, in.branchesAccess);
    if ((companies && companies->empty()) || (branches && branches->empty())) return xb::Term::Bool(false);
  }
  std::optional<xb::Term> query;
  if (companies && !companies->empty()) AndWith(&query, Part("CEN_NO", *companies));
  if (branches && !branches->empty()) AndWith(&query, Part("EST_NO", *branches));
  return query;
}

}  // namespace orv::reports
