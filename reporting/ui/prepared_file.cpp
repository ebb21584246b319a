#include "reporting/ui/prepared_file.h"

#include <cmath>
#include <type_traits>

#include <QFile>
#include "fileio/whole_file.h"
#include <QtEndian>

#include "bytes/little_endian.h"
#include "reporting/error.h"

namespace orv::reporting {

namespace {

constexpr char kMagic[8] = {'O', 'R', 'V', 'P', 'R', 'E', 'P', '\0'};
constexpr int kHeaderSize = 8 + 4 + 8 + 8;
constexpr quint32 kMaxPayload = 1u << 30;  // what a sane prepared report decompresses to

quint64 Fnv1a(const QByteArray& bytes) {
  quint64 h = 1469598103934665603ull;
  for (char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

class Writer {
 public:
  void U8(quint8 v) { out_.append(static_cast<char>(v)); }
  void U16(quint16 v) { Raw(bytes::StoreU16, v); }
  void U32(quint32 v) { Raw(bytes::StoreU32, v); }
  void U64(quint64 v) { Raw(bytes::StoreU64, v); }
  void I32(qint32 v) { Raw(bytes::StoreI32, v); }
  void F32(float v) { Raw(bytes::StoreF32, v); }
  void F64(double v) { Raw(bytes::StoreF64, v); }
  void Bytes(const QByteArray& b) { U32(static_cast<quint32>(b.size())); out_.append(b); }
  void Str(const QString& s) { Bytes(s.toUtf8()); }
  void Color(const QColor& c) {
    U8(c.isValid() ? 1 : 0);
    U32(c.isValid() ? c.rgba() : 0);
  }
  QByteArray& bytes() { return out_; }

 private:
  template <typename T>
  void Raw(void (*store)(void*, T), std::type_identity_t<T> v) {
    char b[sizeof(T)];
    store(b, v);
    out_.append(b, sizeof b);
  }
  QByteArray out_;
};

// Reads the payload; every read is bounds-checked and a short read is a clear error.
class Reader {
 public:
  Reader(const QByteArray& b, const QString& origin) : b_(b), origin_(origin) {}

  [[noreturn]] void Fail(const QString& why) const {
    throw ReportError(QString("%1: the prepared report is damaged: %2").arg(origin_, why));
  }
  void Need(qsizetype n) const {
    if (n < 0 || b_.size() - pos_ < n) Fail(QString("it ends early at byte %1").arg(pos_));
  }
  quint8 U8() { Need(1); return static_cast<quint8>(b_[pos_++]); }
  quint16 U16() { return Raw(bytes::LoadU16); }
  quint32 U32() { return Raw(bytes::LoadU32); }
  quint64 U64() { return Raw(bytes::LoadU64); }
  qint32 I32() { return Raw(bytes::LoadI32); }
  float F32() {
    const float v = Raw(bytes::LoadF32);
    if (!std::isfinite(v)) Fail(QString("a coordinate is not a number at byte %1").arg(pos_ - 4));
    return v;
  }
  double F64() {
    const double v = Raw(bytes::LoadF64);
    if (!std::isfinite(v)) Fail(QString("a number is not finite at byte %1").arg(pos_ - 8));
    return v;
  }
  QByteArray Bytes() {
    const quint32 n = U32();
    Need(n);
    QByteArray r = b_.mid(pos_, n);
    pos_ += n;
    return r;
  }
  QString Str() { return QString::fromUtf8(Bytes()); }
  QColor Color() {
    const quint8 valid = U8();
    const quint32 rgba = U32();
    if (valid > 1) Fail(QString("a colour flag is %1").arg(valid));
    return valid ? QColor::fromRgba(rgba) : QColor();
  }
  // A count of elements at least `minSize` bytes each, checked against what is left.
  quint32 Count(qsizetype minSize, const char* what) {
    const quint32 n = U32();
    if (static_cast<qsizetype>(n) > (b_.size() - pos_) / minSize)
      Fail(QString("it claims %1 %2, more than the file holds").arg(n).arg(what));
    return n;
  }
  template <typename E>
  E Enum(int last, const char* what) {
    const quint8 v = U8();
    if (v > last) Fail(QString("unknown %1 %2").arg(what).arg(v));
    return static_cast<E>(v);
  }
  bool AtEnd() const { return pos_ == b_.size(); }

 private:
  template <typename T>
  T Raw(T (*load)(const void*)) {
    Need(sizeof(T));
    const T v = load(b_.constData() + pos_);
    pos_ += sizeof(T);
    return v;
  }
  const QByteArray& b_;
  const QString& origin_;
  qsizetype pos_ = 0;
};

void WriteStyle(Writer& w, const TextStyle& s) {
  w.Str(s.font.family);
  w.F64(s.font.size);
  w.U8((s.font.bold ? 1 : 0) | (s.font.italic ? 2 : 0) | (s.font.underline ? 4 : 0) |
       (s.font.strikeout ? 8 : 0));
  w.Color(s.color);
  w.Color(s.fill);
  w.U8((s.frame.left ? 1 : 0) | (s.frame.top ? 2 : 0) | (s.frame.right ? 4 : 0) |
       (s.frame.bottom ? 8 : 0));
  w.F64(s.frame.width);
  w.Color(s.frame.color);
  w.U8(static_cast<quint8>(s.hAlign));
  w.U8(static_cast<quint8>(s.vAlign));
  w.U8((s.wordWrap ? 1 : 0) | (s.chartPart ? 2 : 0) | (s.repeatedHeading ? 4 : 0));  // older files hold 0 or 1 here
}

TextStyle ReadStyle(Reader& r) {
  TextStyle s;
  s.font.family = r.Str();
  s.font.size = r.F64();
  const quint8 f = r.U8();
  s.font.bold = f & 1;
  s.font.italic = f & 2;
  s.font.underline = f & 4;
  s.font.strikeout = f & 8;
  s.color = r.Color();
  s.fill = r.Color();
  const quint8 sides = r.U8();
  s.frame.left = sides & 1;
  s.frame.top = sides & 2;
  s.frame.right = sides & 4;
  s.frame.bottom = sides & 8;
  s.frame.width = r.F64();
  s.frame.color = r.Color();
  s.hAlign = r.Enum<HAlign>(static_cast<int>(HAlign::Justify), "alignment");
  s.vAlign = r.Enum<VAlign>(static_cast<int>(VAlign::Bottom), "alignment");
  const quint8 flags = r.U8();
  s.wordWrap = flags & 1;
  s.chartPart = flags & 2;
  s.repeatedHeading = flags & 4;
  return s;
}

void WriteItem(Writer& w, const DrawItem& it) {
  w.U8(static_cast<quint8>(it.kind));
  w.U8(it.hasNumber ? 1 : 0);
  w.U16(static_cast<quint16>(it.style));
  w.U16(static_cast<quint16>(it.format));
  w.I32(it.picture);
  for (float v : {it.x, it.y, it.w, it.h, it.startAngle, it.spanAngle}) w.F32(v);
  w.F64(it.number);
  w.Str(it.text);
}

constexpr qsizetype kMinItemSize = 1 + 1 + 2 + 2 + 4 + 6 * 4 + 8 + 4;

DrawItem ReadItem(Reader& r, const PreparedReport& rep, int page, int index) {
  DrawItem it;
  it.kind = r.Enum<ItemKind>(static_cast<int>(ItemKind::Picture), "item kind");
  it.hasNumber = r.U8() != 0;
  it.style = static_cast<short>(r.U16());
  it.format = static_cast<short>(r.U16());
  it.picture = r.I32();
  it.x = r.F32();
  it.y = r.F32();
  it.w = r.F32();
  it.h = r.F32();
  it.startAngle = r.F32();
  it.spanAngle = r.F32();
  it.number = r.F64();
  it.text = r.Str();
  const QString where = QString("item %1 on page %2").arg(index + 1).arg(page + 1);
  if (it.style < 0 || static_cast<size_t>(it.style) >= rep.styles.size())
    r.Fail(QString("%1 refers to style %2 of %3").arg(where).arg(it.style).arg(rep.styles.size()));
  if (it.format < -1 || it.format >= rep.formats.size())
    r.Fail(QString("%1 refers to format %2 of %3").arg(where).arg(it.format).arg(rep.formats.size()));
  if (it.kind == ItemKind::Picture
          ? (it.picture < 0 || static_cast<size_t>(it.picture) >= rep.pictures.size())
          : it.picture != -1)
    r.Fail(QString("%1 refers to picture %2 of %3").arg(where).arg(it.picture).arg(rep.pictures.size()));
  return it;
}

QByteArray WritePayload(const PreparedReport& r) {
  Writer w;
  w.Str(r.title);
  w.U32(static_cast<quint32>(r.styles.size()));
  for (const TextStyle& s : r.styles) WriteStyle(w, s);
  w.U32(static_cast<quint32>(r.formats.size()));
  for (const QString& f : r.formats) w.Str(f);
  w.U32(static_cast<quint32>(r.pictures.size()));
  for (const QByteArray& p : r.pictures) w.Bytes(p);
  w.U32(static_cast<quint32>(r.pages.size()));
  for (const PreparedPage& p : r.pages) {
    for (double v : {p.width, p.height, p.marginLeft, p.marginTop, p.marginRight, p.marginBottom})
      w.F64(v);
    w.U32(static_cast<quint32>(p.items.size()));
    for (const DrawItem& it : p.items) WriteItem(w, it);
  }
  w.U32(static_cast<quint32>(r.outline.size()));
  for (const OutlineEntry& e : r.outline) {
    w.Str(e.title);
    w.I32(e.page);
    w.F64(e.y);
    w.I32(e.parent);
  }
  w.U8(r.outlineVisible ? 1 : 0);
  return std::move(w.bytes());
}

PreparedReport ReadPayload(const QByteArray& payload, const QString& origin) {
  Reader r(payload, origin);
  PreparedReport rep;
  rep.title = r.Str();
  const quint32 styles = r.Count(40, "styles");
  if (styles > 32767) r.Fail(QString("it claims %1 styles").arg(styles));
  for (quint32 i = 0; i < styles; ++i) rep.styles.push_back(ReadStyle(r));
  const quint32 formats = r.Count(4, "formats");
  if (formats > 32767) r.Fail(QString("it claims %1 formats").arg(formats));
  for (quint32 i = 0; i < formats; ++i) rep.formats << r.Str();
  const quint32 pictures = r.Count(4, "pictures");
  for (quint32 i = 0; i < pictures; ++i) rep.pictures.push_back(r.Bytes());
  const quint32 pages = r.Count(6 * 8 + 4, "pages");
  rep.pages.reserve(pages);
  for (quint32 p = 0; p < pages; ++p) {
    PreparedPage page;
    page.width = r.F64();
    page.height = r.F64();
    page.marginLeft = r.F64();
    page.marginTop = r.F64();
    page.marginRight = r.F64();
    page.marginBottom = r.F64();
    if (page.width <= 0 || page.height <= 0 || page.width > 10000 || page.height > 10000)
      r.Fail(QString("page %1 measures %2 x %3 mm").arg(p + 1).arg(page.width).arg(page.height));
    const quint32 items = r.Count(kMinItemSize, "items");
    page.items.reserve(items);
    for (quint32 i = 0; i < items; ++i) page.items.push_back(ReadItem(r, rep, p, i));
    rep.pages.push_back(std::move(page));
  }
  const quint32 entries = r.Count(4 + 4 + 8 + 4, "outline entries");
  for (quint32 i = 0; i < entries; ++i) {
    OutlineEntry e;
    e.title = r.Str();
    e.page = r.I32();
    e.y = r.F64();
    e.parent = r.I32();
    if (e.page < 0 || static_cast<size_t>(e.page) >= rep.pages.size())
      r.Fail(QString("outline entry %1 points to page %2 of %3").arg(i + 1).arg(e.page + 1).arg(pages));
    if (e.parent < -1 || e.parent >= static_cast<int>(i))
      r.Fail(QString("outline entry %1 has parent %2").arg(i + 1).arg(e.parent));
    rep.outline.push_back(std::move(e));
  }
  rep.outlineVisible = r.U8() != 0;
  if (!r.AtEnd()) r.Fail(QString("unexpected bytes after the outline"));
  return rep;
}

}  // namespace

QByteArray SerializePrepared(const PreparedReport& r) {
  const QByteArray payload = qCompress(WritePayload(r), 6);
  Writer w;
  w.bytes().append(kMagic, sizeof kMagic);
  w.U32(kPreparedFormatVersion);
  w.U64(static_cast<quint64>(payload.size()));
  w.U64(Fnv1a(payload));
  w.bytes().append(payload);
  return std::move(w.bytes());
}

PreparedReport ParsePrepared(const QByteArray& bytes, const QString& origin) {
  if (bytes.size() < 8 || std::memcmp(bytes.constData(), kMagic, sizeof kMagic) != 0)
    throw ReportError(QString("%1: not a prepared report file").arg(origin));
  Reader header(bytes, origin);
  for (int i = 0; i < 8; ++i) header.U8();
  const quint32 version = header.U32();
  if (version == 0 || version > static_cast<quint32>(kPreparedFormatVersion))
    throw ReportError(QString("%1: the prepared report has format version %2; this program "
                              "reads version %3 and older")
                          .arg(origin).arg(version).arg(kPreparedFormatVersion));
  const quint64 length = header.U64();
  const quint64 hash = header.U64();
  if (length != static_cast<quint64>(bytes.size() - kHeaderSize))
    throw ReportError(QString("%1: the prepared report is damaged: it holds %2 bytes of data "
                              "where its header says %3 (truncated?)")
                          .arg(origin).arg(bytes.size() - kHeaderSize).arg(length));
  const QByteArray payload = bytes.mid(kHeaderSize);
  if (Fnv1a(payload) != hash)
    throw ReportError(QString("%1: the prepared report is damaged: its checksum does not match")
                          .arg(origin));
  // qCompress puts the unpacked size first; refuse absurd sizes before allocating them.
  if (payload.size() < 4 || qFromBigEndian<quint32>(payload.constData()) > kMaxPayload)
    throw ReportError(QString("%1: the prepared report is damaged: bad compressed data").arg(origin));
  const QByteArray plain = qUncompress(payload);
  if (plain.isEmpty())
    throw ReportError(QString("%1: the prepared report is damaged: bad compressed data").arg(origin));
  return ReadPayload(plain, origin);
}

void SavePrepared(const PreparedReport& r, const QString& path) {
  fileio::WholeFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    throw ReportError(QString("%1: cannot write the prepared report: %2").arg(path, file.errorString()));
  const QByteArray bytes = SerializePrepared(r);
  if (file.write(bytes) != bytes.size() || !file.commit())
    throw ReportError(QString("%1: cannot write the prepared report: %2").arg(path, file.errorString()));
}

PreparedReport LoadPrepared(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw ReportError(QString("%1: cannot open the prepared report: %2").arg(path, file.errorString()));
  return ParsePrepared(file.readAll(), path);
}

}  // namespace orv::reporting
