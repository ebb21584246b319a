#include "tools/chain/options.h"

#include <charconv>

namespace orv::chain {

namespace {

int64_t ParseNumber(const std::string& name, const std::string& text, int64_t lo, int64_t hi) {
  int64_t v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size())
    throw OptionsError(name + " needs a whole number, not \"" + text + "\"");
  if (v < lo || v > hi)
    throw OptionsError(name + " must lie between " + std::to_string(lo) + " and " + std::to_string(hi) + ", not " + text);
  return v;
}

YearMonth ParseYearMonth(const std::string& name, const std::string& text) {
  if (text.size() != 7 || text[4] != '-') throw OptionsError(name + " needs YYYY-MM, not \"" + text + "\"");
  YearMonth ym;
  ym.year = static_cast<int>(ParseNumber(name, text.substr(0, 4), 1950, 2099));
  ym.month = static_cast<int>(ParseNumber(name, text.substr(5, 2), 1, 12));
  return ym;
}

}  // namespace

std::string ChainUsage() {
  return "usage: chaingen --out DIR [--companies N] [--branches N] [--from YYYY-MM] [--to YYYY-MM]\n"
         "                [--checks-per-day N] [--seed N] [--no-ledger]\n"
         "Writes a restaurant chain's headquarters and branch tables into DIR, with the CSV ledger of\n"
         "every row in DIR/ledger. Defaults: 2 companies, 4 branches, 2016-11 to 2017-01,\n"
         "40 checks per branch and day, seed 1.\n";
}

ChainOptions ParseChainArgs(const std::vector<std::string>& args) {
  ChainOptions o;
  bool haveOut = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--no-ledger") {
      o.ledger = false;
      continue;
    }
    if (a.rfind("--", 0) != 0) throw OptionsError("unexpected argument \"" + a + "\"");
    if (i + 1 >= args.size()) throw OptionsError(a + " needs a value");
    const std::string& v = args[++i];
    if (a == "--out") {
      o.out = v;
      haveOut = !v.empty();
    } else if (a == "--companies") {
      o.companies = static_cast<int>(ParseNumber(a, v, 1, 99));
    } else if (a == "--branches") {
      o.branches = static_cast<int>(ParseNumber(a, v, 1, 999));
    } else if (a == "--from") {
      o.from = ParseYearMonth(a, v);
    } else if (a == "--to") {
      o.to = ParseYearMonth(a, v);
    } else if (a == "--checks-per-day") {
      o.checksPerDay = static_cast<int>(ParseNumber(a, v, 1, 5000));
    } else if (a == "--seed") {
      o.seed = static_cast<uint64_t>(ParseNumber(a, v, 0, INT64_MAX));
    } else {
      throw OptionsError("unknown option " + a);
    }
  }
  if (!haveOut) throw OptionsError("--out DIR is required");
  ValidateOptions(o);
  return o;
}

void ValidateOptions(const ChainOptions& o) {
  if (o.out.empty()) throw OptionsError("no output folder given");
  if (o.companies < 1 || o.companies > 99) throw OptionsError("the number of companies must lie between 1 and 99");
  if (o.branches < 1 || o.branches > 999) throw OptionsError("the number of branches must lie between 1 and 999");
  if (o.checksPerDay < 1 || o.checksPerDay > 5000) throw OptionsError("checks per day must lie between 1 and 5000");
  if (o.from.month < 1 || o.from.month > 12 || o.to.month < 1 || o.to.month > 12) throw OptionsError("months run from 1 to 12");
  if (o.to.Index() < o.from.Index()) throw OptionsError("--to lies before --from");
  // Yearly tables are named by two-digit years, so a period may not come round to the same
  // two digits again.
  if (o.to.year - o.from.year >= 99) throw OptionsError("the period must span fewer than 99 years");
}

}  // namespace orv::chain
