#pragma once
// What to generate: the size, period and seed of a chain, as chaingen takes them on its command line.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace orv::chain {

struct YearMonth {
  int year = 0;
  int month = 0;  // 1..12
  int Index() const { return year * 12 + month - 1; }
};

struct ChainOptions {
  std::string out;          // output folder: created when missing, must be empty otherwise
  int companies = 2;
  int branches = 4;         // branches with data; three more rows cover the special folders
  YearMonth from{2016, 11};
  YearMonth to{2017, 1};
  int checksPerDay = 40;    // average checks per branch and business day
  uint64_t seed = 1;
  bool ledger = true;       // write the CSV ground truth under out/ledger
};

// Thrown for a malformed command line or impossible options; what() says which and why.
class OptionsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses "--out DIR --companies N ..." (the arguments after the program name).
ChainOptions ParseChainArgs(const std::vector<std::string>& args);
// Throws OptionsError when the options cannot describe a chain.
void ValidateOptions(const ChainOptions& options);
// The command-line summary printed by chaingen.
std::string ChainUsage();

}  // namespace orv::chain
