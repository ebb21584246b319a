#include "reporting/pdf_join.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>

#include <QByteArray>
#include <QFile>

#include "reporting/error.h"

namespace orv::reporting {

namespace {

// How far from its end a file's "startxref" is looked for: Qt's trailer is a few lines.
constexpr qint64 kTailBytes = 1024;
// A cross-reference entry: 10-digit offset, space, 5-digit generation, space, kind, end of line.
constexpr qsizetype kXrefEntryBytes = 20;
constexpr QByteArrayView kStreamStart = ">>\nstream\n";
constexpr QByteArrayView kReference = " 0 R";

[[noreturn]] void Fail(const QString& part, const QString& why) {
  throw ReportError(QStringLiteral("%1: cannot join the PDF part: %2").arg(part, why));
}

bool Delimiter(char c) { return std::isspace(static_cast<unsigned char>(c)) || c == '[' || c == '<' || c == '('; }

// The number after `key` (as in "/Root 2 0 R"), or nullopt.
std::optional<qint64> NumberAfter(QByteArrayView text, QByteArrayView key) {
  const qsizetype at = text.indexOf(key);
  if (at < 0) return std::nullopt;
  qsizetype i = at + key.size();
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  const qsizetype digits = i;
  qint64 n = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) n = n * 10 + (text[i++] - '0');
  if (i == digits) return std::nullopt;
  return n;
}

// Calls `f(start, end, n)` for each "N 0 R" of `text`, [start, end) being the digits of N.
template <typename F>
void ForEachReference(QByteArrayView text, F f) {
  for (qsizetype at = text.indexOf(kReference); at >= 0; at = text.indexOf(kReference, at + 1)) {
    qsizetype start = at;
    while (start > 0 && std::isdigit(static_cast<unsigned char>(text[start - 1]))) --start;
    if (start == at || (start > 0 && !Delimiter(text[start - 1]))) continue;
    const qsizetype end = at + kReference.size();
    if (end < text.size() && !Delimiter(text[end]) && text[end] != ']' && text[end] != '>' && text[end] != '/')
      continue;
    f(start, at, text.sliced(start, at - start).toInt());
  }
}

std::vector<int> References(QByteArrayView text) {
  std::vector<int> refs;
  ForEachReference(text, [&](qsizetype, qsizetype, int n) { refs.push_back(n); });
  return refs;
}

// `text` with each "N 0 R" made "map[N] 0 R". Calls `fail` for a number outside `map`.
template <typename F>
QByteArray Renumbered(QByteArrayView text, const std::vector<int>& map, F fail) {
  QByteArray out;
  out.reserve(text.size() + 16);
  qsizetype copied = 0;
  ForEachReference(text, [&](qsizetype start, qsizetype end, int n) {
    if (n <= 0 || static_cast<size_t>(n) >= map.size() || map[static_cast<size_t>(n)] <= 0)
      fail(QStringLiteral("a reference to object %1, which it does not hold").arg(n));
    out += text.sliced(copied, start - copied);
    out += QByteArray::number(map[static_cast<size_t>(n)]);
    copied = end;
  });
  out += text.sliced(copied);
  return out;
}

// One part as Qt laid it out.
struct Part {
  QString path;
  QFile file;
  qint64 xrefAt = 0;
  std::vector<qint64> offsets;  // by object number; -1 for a free entry
  std::vector<std::pair<qint64, int>> order;  // (offset, number) of every object, in file order
  int root = 0, info = 0, pageTree = 0;
  std::vector<int> kids;        // its pages, in order

  [[noreturn]] void Fail(const QString& why) const { reporting::Fail(path, why); }

  QByteArray ReadAt(qint64 at, qint64 size) {
    if (!file.seek(at)) Fail(file.errorString());
    QByteArray bytes = file.read(size);
    if (bytes.size() != size) Fail(QStringLiteral("it ends early"));
    return bytes;
  }

  // The bytes of object `n`, from "n 0 obj" to the next object or the cross-reference table.
  QByteArray Object(int n) {
    if (n <= 0 || static_cast<size_t>(n) >= offsets.size() || offsets[static_cast<size_t>(n)] < 0)
      Fail(QStringLiteral("no object %1").arg(n));
    const qint64 at = offsets[static_cast<size_t>(n)];
    const auto next = std::upper_bound(order.begin(), order.end(), std::make_pair(at, n));
    return ReadAt(at, (next == order.end() ? xrefAt : next->first) - at);
  }

  void Read() {
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly)) Fail(file.errorString());
    const qint64 size = file.size();
    const qint64 tailAt = std::max<qint64>(0, size - kTailBytes);
    const QByteArray tail = ReadAt(tailAt, size - tailAt);
    const qsizetype startxref = tail.lastIndexOf("startxref");
    const auto xref = startxref < 0 ? std::nullopt : NumberAfter(QByteArrayView(tail).sliced(startxref), "startxref");
    if (!xref || *xref <= 0 || *xref >= size) Fail(QStringLiteral("no cross-reference table"));
    xrefAt = *xref;
    const QByteArray table = ReadAt(xrefAt, size - xrefAt);
    if (!table.startsWith("xref")) Fail(QStringLiteral("no cross-reference table at byte %1").arg(xrefAt));
    const qsizetype trailer = table.indexOf("trailer");
    if (trailer < 0) Fail(QStringLiteral("no trailer"));
    // Subsections: "first count" followed by count entries.
    qsizetype i = 4;
    auto skipSpace = [&] {
      while (i < trailer && std::isspace(static_cast<unsigned char>(table[i]))) ++i;
    };
    auto number = [&] {
      skipSpace();
      const qsizetype from = i;
      qint64 n = 0;
      while (i < trailer && std::isdigit(static_cast<unsigned char>(table[i]))) n = n * 10 + (table[i++] - '0');
      if (i == from) Fail(QStringLiteral("a damaged cross-reference table"));
      return n;
    };
    for (skipSpace(); i < trailer; skipSpace()) {
      const qint64 first = number(), count = number();
      skipSpace();
      if (i + count * kXrefEntryBytes > trailer) Fail(QStringLiteral("a damaged cross-reference table"));
      if (static_cast<qint64>(offsets.size()) < first + count) offsets.resize(static_cast<size_t>(first + count), -1);
      for (qint64 k = 0; k < count; ++k, i += kXrefEntryBytes) {
        const QByteArrayView entry = QByteArrayView(table).sliced(i, kXrefEntryBytes);
        if (entry[17] != 'n') continue;
        if (entry.sliced(11, 5) != "00000") Fail(QStringLiteral("an object of a later generation"));
        const qint64 at = entry.first(10).toLongLong();
        offsets[static_cast<size_t>(first + k)] = at;
        order.push_back({at, static_cast<int>(first + k)});
      }
    }
    std::sort(order.begin(), order.end());
    if (order.empty() || order.back().first >= xrefAt) Fail(QStringLiteral("a damaged cross-reference table"));
    const QByteArrayView dict = QByteArrayView(table).sliced(trailer);
    const auto rootRef = NumberAfter(dict, "/Root"), infoRef = NumberAfter(dict, "/Info");
    if (!rootRef || !infoRef) Fail(QStringLiteral("a trailer without /Root or /Info"));
    root = static_cast<int>(*rootRef);
    info = static_cast<int>(*infoRef);
    const auto pages = NumberAfter(Object(root), "/Pages");
    if (!pages) Fail(QStringLiteral("a catalog without pages"));
    pageTree = static_cast<int>(*pages);
    const QByteArray tree = Object(pageTree);
    const qsizetype kidsAt = tree.indexOf("/Kids"), open = tree.indexOf('[', kidsAt), close = tree.indexOf(']', open);
    if (!tree.contains("/Type /Pages") || kidsAt < 0 || open < 0 || close < 0)
      Fail(QStringLiteral("a page tree Qt would not write"));
    kids = References(QByteArrayView(tree).sliced(open, close - open));
    if (NumberAfter(tree, "/Count") != static_cast<qint64>(kids.size()))
      Fail(QStringLiteral("a page tree of more than one level"));
  }
};

class Output {
 public:
  explicit Output(QIODevice& out) : out_(out) {}
  void Write(QByteArrayView bytes) {
    if (out_.write(bytes.data(), bytes.size()) != bytes.size())
      throw ReportError(QStringLiteral("cannot write the joined PDF: %1").arg(out_.errorString()));
    at_ += bytes.size();
  }
  qint64 at() const { return at_; }

 private:
  QIODevice& out_;
  qint64 at_ = 0;
};

}  // namespace

void JoinPdfParts(const std::vector<QString>& paths, QIODevice& out) {
  std::vector<Part> parts(paths.size());
  for (size_t p = 0; p < parts.size(); ++p) {
    parts[p].path = paths[p];
    parts[p].Read();
  }
  // New numbers: the first part keeps its own; each other part's objects follow, without its
  // catalog, information and page tree, whose references go to the first part's page tree.
  std::vector<std::vector<int>> numbers(parts.size());
  int next = static_cast<int>(parts[0].offsets.size());
  for (size_t p = 0; p < parts.size(); ++p) {
    Part& part = parts[p];
    std::vector<int>& map = numbers[p];
    map.assign(part.offsets.size(), 0);
    for (size_t n = 1; n < part.offsets.size(); ++n) {
      if (part.offsets[n] < 0) continue;
      const int number = static_cast<int>(n);
      if (p == 0) map[n] = number;
      else if (number == part.pageTree) map[n] = parts[0].pageTree;
      else if (number != part.root && number != part.info) map[n] = next++;
    }
  }
  std::vector<qint64> written(static_cast<size_t>(next), -1);
  Output to(out);
  to.Write(parts[0].ReadAt(0, parts[0].order.front().first));  // "%PDF-1.x" and its binary mark
  for (size_t p = 0; p < parts.size(); ++p) {
    Part& part = parts[p];
    const std::vector<int>& map = numbers[p];
    if (!part.file.seek(part.order.front().first)) part.Fail(part.file.errorString());
    for (size_t k = 0; k < part.order.size(); ++k) {
      const auto [at, n] = part.order[k];
      const qint64 end = k + 1 < part.order.size() ? part.order[k + 1].first : part.xrefAt;
      const QByteArray object = part.file.read(end - at);
      if (object.size() != end - at) part.Fail(QStringLiteral("it ends early"));
      const QByteArray head = QByteArray::number(n) + " 0 obj";
      if (!object.startsWith(head)) part.Fail(QStringLiteral("object %1 is not where its table says").arg(n));
      const int number = map[static_cast<size_t>(n)];
      if (n == part.pageTree) {
        if (p > 0) continue;
        // The whole document's page tree: every part's pages in turn.
        QByteArray kids = "[\n";
        int count = 0;
        for (size_t q = 0; q < parts.size(); ++q)
          for (int kid : parts[q].kids) {
            kids += QByteArray::number(numbers[q][static_cast<size_t>(kid)]) + " 0 R\n";
            ++count;
          }
        QByteArray tree = object;
        const qsizetype open = tree.indexOf('[', tree.indexOf("/Kids"));
        tree.replace(open, tree.indexOf(']', open) - open, kids);
        const qsizetype countAt = tree.indexOf("/Count") + 6;
        qsizetype digits = countAt;
        while (digits < tree.size() && !std::isdigit(static_cast<unsigned char>(tree[digits]))) ++digits;
        qsizetype digitsEnd = digits;
        while (digitsEnd < tree.size() && std::isdigit(static_cast<unsigned char>(tree[digitsEnd]))) ++digitsEnd;
        tree.replace(digits, digitsEnd - digits, QByteArray::number(count));
        written[static_cast<size_t>(number)] = to.at();
        to.Write(tree);
        continue;
      }
      if (number == 0) continue;  // another part's catalog or information
      written[static_cast<size_t>(number)] = to.at();
      if (p == 0) {
        to.Write(object);
        continue;
      }
      const qsizetype stream = object.indexOf(kStreamStart);
      const qsizetype dictEnd = stream < 0 ? object.size() : stream;
      auto fail = [&part, n = n](const QString& why) {
        part.Fail(QStringLiteral("object %1 holds %2").arg(n).arg(why));
      };
      to.Write(QByteArray::number(number) + " 0 obj");
      to.Write(Renumbered(QByteArrayView(object).sliced(head.size(), dictEnd - head.size()), map, fail));
      to.Write(QByteArrayView(object).sliced(dictEnd));
    }
  }
  const qint64 xref = to.at();
  QByteArray table = "xref\n0 " + QByteArray::number(next) + "\n0000000000 65535 f \n";
  for (size_t n = 1; n < written.size(); ++n) {
    if (written[n] < 0) {
      table += "0000000000 65535 f \n";  // a number the first part left free
      continue;
    }
    table += QByteArray::number(written[n]).rightJustified(10, '0') + " 00000 n \n";
  }
  table += "trailer\n<<\n/Size " + QByteArray::number(next) + "\n/Info " + QByteArray::number(parts[0].info) +
           " 0 R\n/Root " + QByteArray::number(parts[0].root) + " 0 R\n>>\nstartxref\n" + QByteArray::number(xref) +
           "\n%%EOF\n";
  to.Write(table);
}

}  // namespace orv::reporting
