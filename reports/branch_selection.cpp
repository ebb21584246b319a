#include "reports/branch_selection.h"

#include <limits>

#include "reports/criteria.h"

namespace orv::reports {

namespace {

// Recursive descent over: list := item (OR item)* ; item := "(" list ")" | FIELD "=" NUMBER.
class AccessFilterParser {
 public:
  AccessFilterParser(const QString& text, std::string_view field, const QString& what)
      : s_(text), field_(QString::fromLatin1(field.data(), static_cast<qsizetype>(field.size()))), what_(what) {}

  std::vector<int64_t> Parse() {
    std::vector<int64_t> out;
    List(&out, 0);
    Blanks();
    if (i_ < s_.size()) Fail(QStringLiteral("unexpected \"%1\"").arg(s_.mid(i_, 10)));
    return out;
  }

 private:
  void List(std::vector<int64_t>* out, int depth) {
    if (depth > 32) Fail(QStringLiteral("too deeply nested"));
    Item(out, depth);
    for (;;) {
      Blanks();
      const qsizetype save = i_;
      if (i_ + 2 <= s_.size() && s_.mid(i_, 2).compare(QStringLiteral("OR"), Qt::CaseInsensitive) == 0 &&
          (i_ + 2 == s_.size() || s_[i_ + 2] == u' ' || s_[i_ + 2] == u'(')) {
        i_ += 2;
        Item(out, depth);
      } else {
        i_ = save;
        return;
      }
    }
  }

  void Item(std::vector<int64_t>* out, int depth) {
    Blanks();
    if (i_ < s_.size() && s_[i_] == u'(') {
      ++i_;
      List(out, depth + 1);
      Blanks();
      if (i_ >= s_.size() || s_[i_] != u')') Fail(QStringLiteral("a parenthesis is not closed"));
      ++i_;
      return;
    }
    const qsizetype start = i_;
    while (i_ < s_.size() && (s_[i_].isLetterOrNumber() || s_[i_] == u'_')) ++i_;
    if (s_.mid(start, i_ - start).compare(field_, Qt::CaseInsensitive) != 0)
      Fail(QStringLiteral("expected the field %1").arg(field_));
    Blanks();
    if (i_ >= s_.size() || s_[i_] != u'=') Fail(QStringLiteral("expected \"=\" after %1").arg(field_));
    ++i_;
    Blanks();
    const qsizetype digits = i_;
    int64_t value = 0;
    while (i_ < s_.size() && s_[i_] >= u'0' && s_[i_] <= u'9') {
      value = value * 10 + (s_[i_].unicode() - u'0');
      if (value > std::numeric_limits<int32_t>::max()) Fail(QStringLiteral("a number is too large"));
      ++i_;
    }
    if (i_ == digits) Fail(QStringLiteral("expected a number after \"%1 =\"").arg(field_));
    out->push_back(value);
  }

  void Blanks() {
    while (i_ < s_.size() && s_[i_] == u' ') ++i_;
  }

  [[noreturn]] void Fail(const QString& why) const {
    throw CriteriaError(QStringLiteral("The user's %1 access filter \"%2\" cannot be read: %3").arg(what_, s_, why));
  }

  const QString& s_;
  QString field_;
  QString what_;
  qsizetype i_ = 0;
};

xb::Term Part(std::string_view field, const std::vector<int64_t>& values) {
  return xb::Term::AnyOf(xb::Term::Field(field), values);
}

void AndWith(std::optional<xb::Term>* acc, const xb::Term& t) {
  *acc = *acc ? (**acc && t) : t;
}

}  // namespace

std::vector<int64_t> ParseAccessFilter(const QString& text, std::string_view field, const QString& what) {
  if (text.trimmed().isEmpty()) return {};
  return AccessFilterParser(text, field, what).Parse();
}

std::optional<xb::Term> BranchSelection(const SelectionInputs& in) {
  std::optional<xb::Term> query;
  if (in.companies && !in.companies->empty()) AndWith(&query, Part("CEN_NO", *in.companies));
  if (in.branches && !in.branches->empty()) AndWith(&query, Part("EST_NO", *in.branches));
  if (!in.interactive) return query;

  const std::vector<int64_t> companies = ParseAccessFilter(in.companiesAccess, "CEN_NO", QStringLiteral("company"));
  const std::vector<int64_t> branches = ParseAccessFilter(in.branchesAccess, "EST_NO", QStringLiteral("branch"));
  if (companies.empty() || branches.empty()) return xb::Term::Bool(false);  // no rights: no branch
  AndWith(&query, Part("CEN_NO", companies));
  AndWith(&query, Part("EST_NO", branches));
  return query;
}

}  // namespace orv::reports
