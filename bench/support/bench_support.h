#pragma once
// What every benchmark shares: a generated chain kept between runs, the raw-read anchor that
// each measurement is set beside (the same files read once with one reused buffer, in the same
// process run), peak memory, and min/median of repeated runs. Machines here are shared and
// noisy: a ratio to the anchor holds where a time does not.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orv::bench {

// The folder of a chain the reports are written into: not part of what a run reads.
inline constexpr const char* kReportsFolder = "MailReports";

// Companies of the chains the module benchmarks have always used.
inline constexpr int kBenchCompanies = 4;

// A 20-branch chain of 2017 with `checksPerDay` checks a branch and day, generated (without
// ledger) under `prefix`-`checksPerDay` the first time and reused afterwards.
std::filesystem::path EnsureChain(const std::string& prefix, int checksPerDay, int companies = kBenchCompanies);

// The program `name` of the build this benchmark belongs to (the folder above its bench folder).
std::string BuildProgram(const std::string& name);

struct RawRead {
  uint64_t bytes = 0;
  double seconds = 0;
};
// The anchor: reads each of `files` whole, in order, into one reused 1 MiB buffer. Throws
// std::runtime_error when a file cannot be read.
RawRead ReadRaw(const std::vector<std::filesystem::path>& files);

// Asks the kernel to drop `files` from the page cache (posix_fadvise DONTNEED), for cold-cache
// runs; works only for pages no one else holds dirty. Returns false when it could not.
bool DropFromCache(const std::vector<std::filesystem::path>& files);

// Bytes of `files` now in the page cache (mincore): 0 after DropFromCache worked.
uint64_t CachedBytes(const std::vector<std::filesystem::path>& files);

// The machine's load average over the last minute; -1 when unknown.
double LoadAverage();

// Peak resident memory of this process so far (VmHWM), in bytes; 0 when unknown.
uint64_t PeakRssBytes();
// Resets the peak to the current resident size (Linux 4.0+: /proc/self/clear_refs "5").
// Returns false when the kernel refuses.
bool ResetPeakRss();

// `text` as a whole number (decimal, or hexadecimal with 0x); nullopt when it is not one.
std::optional<int> WholeNumber(const std::string& text);

// Seconds of one call of `work`.
double Time(const std::function<void()>& work);

struct Stats {
  double min = 0, median = 0;
};
Stats Summarize(std::vector<double> values);  // REQUIRES !values.empty()

}  // namespace orv::bench
