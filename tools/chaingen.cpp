// Writes a deterministic restaurant chain: headquarters tables, branch folders with their
// point-of-sale tables, and a CSV ledger of every row, for tests, demos and benchmarks.
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "tools/chain/chain.h"
#include "tools/chain/schema.h"

int main(int argc, char** argv) {
  using namespace orv::chain;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(ChainUsage().c_str(), stdout);
    return 0;
  }
  try {
    const ChainOptions options = ParseChainArgs(args);
    const auto start = std::chrono::steady_clock::now();
    const ChainSummary summary = GenerateChain(options);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-10s %6s %12s %12s\n", "table", "files", "records", "live");
    uint64_t files = 0, records = 0;
    for (int k = 0; k < static_cast<int>(Kind::kCount); ++k) {
      const Tally& t = summary.tally;
      if (t.files[k] == 0) continue;
      std::printf("%-10s %6llu %12llu %12llu\n", Info(static_cast<Kind>(k)).prefix,
                  static_cast<unsigned long long>(t.files[k]), static_cast<unsigned long long>(t.records[k]),
                  static_cast<unsigned long long>(t.live[k]));
      files += t.files[k];
      records += t.records[k];
    }
    std::printf("%llu tables, %llu records in %.2f s -> %s\n", static_cast<unsigned long long>(files),
                static_cast<unsigned long long>(records), seconds, options.out.c_str());
    return 0;
  } catch (const OptionsError& e) {
    std::fprintf(stderr, "chaingen: %s\n\n%s", e.what(), ChainUsage().c_str());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "chaingen: %s\n", e.what());
    return 1;
  }
}
