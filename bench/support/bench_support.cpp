/*
 * Linux helpers the benchmarks share: a generated chain reused between runs, raw sequential reads
 * to compare times against, page-cache dropping and probing, load average, reading and resetting
 * the peak resident size through /proc, number parsing, and timing with min/median. DropFromCache
 * and CachedBytes go together: a zero from CachedBytes after the drop shows that a following
 * ReadRaw really starts cold. PeakRssBytes reads VmHWM through StatusKb, and ResetPeakRss lowers
 * that mark so a later reading covers only what follows it.
 */
#include "bench/support/bench_support.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "tools/chain/chain.h"

namespace fs = std::filesystem;

namespace orv::bench {

namespace {

// Finds the line that starts with `key` and parses the number after it, skipping the separator
// character. stoull skips the padding and stops at the unit, so "VmHWM:\t  12345 kB" gives 12345.
// Returns 0 when no line has the key.
uint64_t StatusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(key);
  while (std::getline(in, line))
    if (line.compare(0, n, key) == 0) return std::stoull(line.substr(n + 1)) ;
  return 0;
}

}  // namespace

fs::path EnsureChain(const std::string& prefix, int checksPerDay, int companies) {
  const fs::path dir = prefix + "-" + std::to_string(checksPerDay);
  // ESTBCNFG.DBF marks a finished chain. A folder without it is wiped and generated again, so a
  // half-written chain is never reused.
  if (fs::exists(dir / "ESTBCNFG.DBF")) return dir;
  fs::remove_all(dir);
  chain::ChainOptions o;
  o.out = dir.string();
  o.companies = companies;
  o.branches = 20;
  o.from = {2017, 1};
  o.to = {2017, 12};
  o.checksPerDay = checksPerDay;
  o.ledger = false;
  const double s = Time([&] { chain::GenerateChain(o); });
  std::printf("generated %s in %.1f s\n", dir.c_str(), s);
  return dir;
}

std::string BuildProgram(const std::string& name) {
  // /proc/self/exe resolves to the running binary; the first parent_path gives its folder and the
  // second the folder above, where `name` is looked for.
  return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / name).string();
}

RawRead ReadRaw(const std::vector<fs::path>& files) {
  std::vector<char> buffer(1 << 20);
  RawRead r;
  const auto start = std::chrono::steady_clock::now();
  for (const fs::path& f : files) {
    const int fd = ::open(f.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + f.string() + ": " + std::strerror(errno));
    for (;;) {
      const ssize_t got = ::read(fd, buffer.data(), buffer.size());
      // A read cut short by a signal is retried rather than taken as a failure.
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        const int e = errno;
        ::close(fd);
        throw std::runtime_error("cannot read " + f.string() + ": " + std::strerror(e));
      }
      if (got == 0) break;
      // Only the count is kept: the buffer is overwritten on every read, so the cost is the
      // reading alone.
      r.bytes += static_cast<uint64_t>(got);
    }
    ::close(fd);
  }
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return r;
}

bool DropFromCache(const std::vector<fs::path>& files) {
  bool all = true;
  for (const fs::path& f : files) {
    const int fd = ::open(f.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      all = false;
      continue;
    }
    // Offset 0 with length 0 covers the whole file. One file that fails does not stop the others;
    // it only makes the result false.
    if (::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) != 0) all = false;
    ::close(fd);
  }
  return all;
}

uint64_t CachedBytes(const std::vector<fs::path>& files) {
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  uint64_t cached = 0;
  std::vector<unsigned char> resident;
  for (const fs::path& f : files) {
    const int fd = ::open(f.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + f.string() + ": " + std::strerror(errno));
    struct stat st {};
    const size_t size = ::fstat(fd, &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
    // Mapping reads nothing: mincore only looks at which pages the cache holds.
    void* map = size ? ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0) : MAP_FAILED;
    ::close(fd);
    if (map == MAP_FAILED) continue;
    // One status byte per page, rounded up: a 10000-byte file with 4096-byte pages needs 3
    // entries.
    resident.resize((size + page - 1) / page);
    if (::mincore(map, size, resident.data()) == 0)
      for (unsigned char r : resident) cached += (r & 1) ? page : 0;
    ::munmap(map, size);
  }
  return cached;
}

double LoadAverage() {
  double load = -1;
  // getloadavg returns how many samples it filled; anything but 1 means no figure.
  return ::getloadavg(&load, 1) == 1 ? load : -1;
}

uint64_t PeakRssBytes() { return StatusKb("VmHWM:") * 1024; }

bool ResetPeakRss() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
  out.flush();
  return static_cast<bool>(out);
}

std::optional<int> WholeNumber(const std::string& text) {
  size_t used = 0;
  int n = 0;
  try {
    // Base 0 makes stoi read a 0x prefix as hexadecimal and a leading 0 as octal ("010" gives 8).
    // stoi throws when there are no digits or the value is out of range, and both cases become
    // nullopt.
    n = std::stoi(text, &used, 0);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  // Trailing text is rejected: "12ab" parses 2 characters of 4, so it gives nullopt.
  if (used != text.size()) return std::nullopt;
  return n;
}

double Time(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

Stats Summarize(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  // `values` is taken by copy, so sorting leaves the caller's order alone. With an even count the
  // median averages the two middle values: {1, 2, 3, 4} gives 2.5.
  return Stats{values.front(), n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2};
}

}  // namespace orv::bench
