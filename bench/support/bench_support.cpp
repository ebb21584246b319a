#include "bench/support/bench_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "tools/chain/chain.h"

namespace fs = std::filesystem;

namespace orv::bench {

namespace {

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

uint64_t StatusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(key);
  while (std::getline(in, line))
    if (line.compare(0, n, key) == 0) return std::stoull(line.substr(n + 1)) ;
  return 0;
}

}  // namespace

fs::path EnsureChain(const std::string& prefix, int checksPerDay) {
  const fs::path dir = prefix + "-" + std::to_string(checksPerDay);
  if (fs::exists(dir / "ESTBCNFG.DBF")) return dir;
  fs::remove_all(dir);
  chain::ChainOptions o;
  o.out = dir.string();
  o.companies = 4;
  o.branches = 20;
  o.from = {2017, 1};
  o.to = {2017, 12};
  o.checksPerDay = checksPerDay;
  o.ledger = false;
  const double s = Time([&] { chain::GenerateChain(o); });
  std::printf("generated %s in %.1f s\n", dir.c_str(), s);
  return dir;
}

std::vector<fs::path> FilesRead(const fs::path& chain, const std::vector<std::string>& prefixes) {
  std::vector<fs::path> files;
  for (const char* hq : {"ESTBCNFG.DBF", "ESTBCNFG.DBT", "CENTCNFG.DBF"})
    if (fs::exists(chain / hq)) files.push_back(chain / hq);
  for (const auto& e : fs::recursive_directory_iterator(chain / "Branches")) {
    if (!e.is_regular_file()) continue;
    const std::string name = Upper(e.path().filename().string());
    for (const std::string& p : prefixes)
      if (name.rfind(Upper(p), 0) == 0) {
        files.push_back(e.path());
        break;
      }
  }
  std::sort(files.begin(), files.end());
  return files;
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
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        const int e = errno;
        ::close(fd);
        throw std::runtime_error("cannot read " + f.string() + ": " + std::strerror(e));
      }
      if (got == 0) break;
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
    if (::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) != 0) all = false;
    ::close(fd);
  }
  return all;
}

uint64_t PeakRssBytes() { return StatusKb("VmHWM:") * 1024; }

bool ResetPeakRss() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
  out.flush();
  return static_cast<bool>(out);
}

double Time(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

Stats Summarize(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return Stats{values.front(), n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2};
}

}  // namespace orv::bench
