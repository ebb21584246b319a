// Every report as a whole `run_report` process (a child: start, collection, .xls and PDF, as a
// user runs it) over a generated chain's year, interleaved round by round with the raw read of
// exactly the files that process opens (recorded from its first run, which also warms the cache);
// then, cold, the reports of --cold-keys; then one report over chains with 1x, 2x and 4x the
// checks. Each line is printed as it is measured.
//   process_bench [--keys all] [--checks-per-day 400] [--chain-prefix /work/benchdata/year]
//                 [--rounds 3] [--cold-keys 1,32] [--linear-key 32] [--linear-checks 50]
//                 [--linear-prefix /work/benchdata/linear] [--env NAME=VALUE]... [--arg ARG]...
// --cold-keys none and --linear-key 0 leave those parts out. --env sets a variable of the child's
// environment and --arg adds to its command line, in every run (e.g. the collection's threads).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/bench_support.h"
#include "bench/support/child_run.h"
#include "bench/support/opened_files.h"
#include "bench/support/report_cases.h"

namespace fs = std::filesystem;
namespace b = orv::bench;

namespace {

// The chains are chaingen's with its default companies, as a user would generate them.
constexpr int kChaingenCompanies = 2;
constexpr double kMB = 1e6;

struct Setup {
  std::string keys = "all", coldKeys = "1,32";
  int checksPerDay = 400, rounds = 3, linearKey = 32, linearChecks = 50;
  std::string chainPrefix = "/work/benchdata/year", linearPrefix = "/work/benchdata/linear";
  std::vector<std::string> environment, arguments;  // for the child, every run
  std::string runReport;
};

int Usage(const std::string& why) {
  std::fprintf(stderr,
               "process_bench: %s\n"
               "usage: process_bench [--keys all|K,K] [--checks-per-day N] [--chain-prefix PATH] [--rounds N]\n"
               "                     [--cold-keys none|K,K] [--linear-key K|0] [--linear-checks N]\n"
               "                     [--linear-prefix PATH] [--env NAME=VALUE]... [--arg ARG]...\n",
               why.c_str());
  return 2;
}

int Number(const std::string& option, const std::string& value, int least) {
  const std::optional<int> n = b::WholeNumber(value);
  if (!n || *n < least)
    throw std::invalid_argument(option + " needs a number of at least " + std::to_string(least) + ", not " + value);
  return *n;
}

Setup Parse(int argc, char** argv) {
  Setup s;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) throw std::invalid_argument(option + " needs a value");
    const std::string value = argv[++i];
    if (option == "--keys") s.keys = value;
    else if (option == "--cold-keys") s.coldKeys = value;
    else if (option == "--checks-per-day") s.checksPerDay = Number(option, value, 1);
    else if (option == "--rounds") s.rounds = Number(option, value, 1);
    else if (option == "--linear-key") s.linearKey = Number(option, value, 0);
    else if (option == "--linear-checks") s.linearChecks = Number(option, value, 1);
    else if (option == "--chain-prefix") s.chainPrefix = value;
    else if (option == "--linear-prefix") s.linearPrefix = value;
    else if (option == "--env") {
      if (value.find('=') == std::string::npos) throw std::invalid_argument("--env needs NAME=VALUE, not " + value);
      s.environment.push_back(value);
    } else if (option == "--arg") s.arguments.push_back(value);
    else throw std::invalid_argument("unknown option " + option);
  }
  return s;
}

// The pages of the PDF a run_report run names in its output ("<path>.pdf (<n> bytes)"), as
// pdfinfo counts them; -1 when that cannot be told.
long PdfPages(const std::string& runOutput) {
  const std::string marker = ".pdf (";
  std::istringstream lines(runOutput);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t at = line.find(marker);
    if (at == std::string::npos) continue;
    const std::string pdf = line.substr(0, at + marker.size() - 2);
    try {
      const std::string pages = b::LineAfter(b::RunChild({{"pdfinfo", pdf}, {}}).output, "Pages:");
      if (!pages.empty()) return std::stol(pages);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "process_bench: no page count of %s: %s\n", pdf.c_str(), e.what());
    }
    return -1;
  }
  return -1;
}

struct Measured {
  std::vector<fs::path> files;
  uint64_t bytes = 0, peak = 0;  // peak: the highest of the runs' peak resident memory
  std::vector<double> process, raw, cpu;
  long pages = -1;
  double loadStart = 0, loadEnd = 0;
};

b::ChildCommand Command(const Setup& s, const fs::path& chain, const b::ReportCase& c) {
  return {b::RunReportCommand(s.runReport, chain.string(), c, std::string("Bench") + c.name, s.arguments),
          s.environment};
}

// A run that records the files of `chain` the process opens (and warms the cache).
std::vector<fs::path> RecordedRun(const b::ChildCommand& command, const fs::path& chain, b::ChildRun* run) {
  b::OpenedFiles watch(chain, {b::kReportsFolder});
  *run = b::RunChild(command);
  return watch.Stop();
}

// A first run that records what the process opens, then `rounds` of a raw read of those files
// and a run, warm.
Measured Warm(const Setup& s, const fs::path& chain, const b::ReportCase& c) {
  Measured m;
  m.loadStart = b::LoadAverage();
  const b::ChildCommand command = Command(s, chain, c);
  b::ChildRun first;
  m.files = RecordedRun(command, chain, &first);
  m.pages = PdfPages(first.output);
  b::ReadRaw(m.files);  // the files the first run did not need whole are warm too
  for (int i = 0; i < s.rounds; ++i) {
    const b::RawRead raw = b::ReadRaw(m.files);
    m.raw.push_back(raw.seconds);
    m.bytes = raw.bytes;
    const b::ChildRun run = b::RunChild(command);
    m.process.push_back(run.seconds);
    m.cpu.push_back(run.cpuSeconds);
    m.peak = std::max(m.peak, run.peakRssBytes);
  }
  m.loadEnd = b::LoadAverage();
  return m;
}

void PrintWarm(const std::string& label, const Measured& m) {
  const b::Stats p = b::Summarize(m.process), r = b::Summarize(m.raw), cpu = b::Summarize(m.cpu);
  std::string pages = "pages ?";
  if (m.pages >= 0) {
    char text[64];
    std::snprintf(text, sizeof text, "pages %ld (%.0f/s)", m.pages, static_cast<double>(m.pages) / p.median);
    pages = text;
  }
  std::printf("%-30s %4zu files %6.0f MB  process min %7.3f median %7.3f s  raw min %6.3f median %6.3f s  "
              "ratio %6.1fx  cpu %5.2f cores  %s  peak %5.0f MB  load %.1f -> %.1f\n",
              label.c_str(), m.files.size(), static_cast<double>(m.bytes) / kMB, p.min, p.median, r.min, r.median,
              p.median / r.median, cpu.median / p.median, pages.c_str(), static_cast<double>(m.peak) / kMB,
              m.loadStart, m.loadEnd);
}

// Drops `files` from the page cache and checks with mincore that they are gone; returns the
// bytes still cached (0 when the drop worked).
uint64_t Drop(const std::vector<fs::path>& files) {
  b::DropFromCache(files);
  return b::CachedBytes(files);
}

void Cold(const Setup& s, const fs::path& chain, const b::ReportCase& c, const std::vector<fs::path>& files) {
  const double loadStart = b::LoadAverage();
  const b::ChildCommand command = Command(s, chain, c);
  std::vector<double> raw, process;
  uint64_t left = 0;
  for (int i = 0; i < s.rounds; ++i) {
    left = std::max(left, Drop(files));
    raw.push_back(b::ReadRaw(files).seconds);
    left = std::max(left, Drop(files));
    process.push_back(b::RunChild(command).seconds);
  }
  const b::Stats p = b::Summarize(process), r = b::Summarize(raw);
  std::printf("%-30s %4zu files  process min %7.3f median %7.3f s  raw min %6.3f median %6.3f s  ratio %6.1fx  "
              "still cached after a drop: %.0f MB  load %.1f -> %.1f\n",
              (std::string(c.name) + ", cold").c_str(), files.size(), p.min, p.median, r.min, r.median,
              p.median / r.median, static_cast<double>(left) / kMB, loadStart, b::LoadAverage());
}

void Linear(const Setup& s, const b::ReportCase& c) {
  std::vector<Measured> scales;
  for (int times : {1, 2, 4}) {
    const fs::path chain = b::EnsureChain(s.linearPrefix, s.linearChecks * times, kChaingenCompanies);
    scales.push_back(Warm(s, chain, c));
    PrintWarm(std::string(c.name) + ", " + std::to_string(s.linearChecks * times) + "/day", scales.back());
  }
  for (size_t i = 1; i < scales.size(); ++i) {
    const b::Stats p0 = b::Summarize(scales[i - 1].process), p1 = b::Summarize(scales[i].process);
    const b::Stats r0 = b::Summarize(scales[i - 1].raw), r1 = b::Summarize(scales[i].raw);
    std::printf("%-30s 2x the checks: %.2fx the bytes, %.2fx the process, %.2fx the raw read; the ratio %.1fx -> %.1fx\n",
                c.name, static_cast<double>(scales[i].bytes) / static_cast<double>(scales[i - 1].bytes),
                p1.median / p0.median, r1.median / r0.median, p0.median / r0.median, p1.median / r1.median);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each line as it is measured, also into a file
  Setup s;
  std::vector<const b::ReportCase*> chosen, cold;
  try {
    s = Parse(argc, argv);
    chosen = b::ChosenCases(s.keys);
    if (s.coldKeys != "none") cold = b::ChosenCases(s.coldKeys);
    if (s.linearKey != 0) b::ChosenCases(std::to_string(s.linearKey));
  } catch (const std::invalid_argument& e) {
    return Usage(e.what());
  }
  s.runReport = b::BuildProgram("run_report");
  try {
    const fs::path chain = b::EnsureChain(s.chainPrefix, s.checksPerDay, kChaingenCompanies);
    std::printf("process_bench: %s, %d checks a branch and day; %u cores; load %.1f; rounds %d\n", chain.c_str(),
                s.checksPerDay, std::thread::hardware_concurrency(), b::LoadAverage(), s.rounds);
    std::printf("child: %s", s.runReport.c_str());
    for (const std::string& e : s.environment) std::printf(" [env %s]", e.c_str());
    for (const std::string& a : s.arguments) std::printf(" %s", a.c_str());
    std::printf("\n");

    std::map<int, std::vector<fs::path>> opened;  // key -> the files its process opens
    for (const b::ReportCase* c : chosen) {
      const Measured m = Warm(s, chain, *c);
      opened[c->key] = m.files;
      PrintWarm(c->name, m);
    }
    for (const b::ReportCase* c : cold) {
      b::ChildRun first;
      if (!opened.count(c->key)) opened[c->key] = RecordedRun(Command(s, chain, *c), chain, &first);
      Cold(s, chain, *c, opened[c->key]);
    }
    if (s.linearKey != 0) Linear(s, *b::ChosenCases(std::to_string(s.linearKey)).front());
    // A child starts as a copy of this process, so the kernel's peak of a child never falls
    // below this process's own at that time.
    std::printf("process_bench: done; its own peak %.0f MB, the floor of every child's peak\n",
                static_cast<double>(b::PeakRssBytes()) / kMB);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "process_bench: %s\n", e.what());
    return 1;
  }
}
