#include "reporting/compiled_report.h"

#include <limits>

#include "reporting/error.h"
#include "reporting/text_template.h"

namespace orv::reporting {

namespace {
constexpr double kNoteTitlePoints = 12;  // the closing notes' title, in points
}  // namespace

void AggregateSlot::Add(const Value& v) {
  if (argNode >= 0 && v.isNull()) return;  // COUNT(expr) and the others skip empty values
  const double d = v.toNumber();
  if (count == 0) {
    min = max = d;
  } else {
    if (d < min) min = d;
    if (d > max) max = d;
  }
  sum += d;
  ++count;
}

Value AggregateSlot::Result() const {
  switch (kind) {
    case AggregateKind::Sum: return Value::Number(sum);
    case AggregateKind::Count: return Value::Number(static_cast<double>(count));
    case AggregateKind::Avg: return Value::Number(count ? sum / static_cast<double>(count) : 0);
    case AggregateKind::Min: return count ? Value::Number(min) : Value();
    case AggregateKind::Max: return count ? Value::Number(max) : Value();
  }
  return {};
}

// Resolves names for the expressions of one band (or of a variable when band is -1).
class ReportBinder : public Binder {
 public:
  ReportBinder(CompiledReport& c, int band, const std::vector<int>& owner)
      : c_(c), band_(band), owner_(owner) {}

  void ResolveField(const QString& dataset, const QString& field, int* ds, int* fld) override {
    *ds = c_.DatasetIndex(dataset);
    if (*ds < 0) throw ReportError(QString("unknown dataset %1").arg(dataset));
    *fld = c_.datasets[*ds]->FieldIndex(field);
    if (*fld < 0) throw ReportError(QString("unknown field %1.%2").arg(dataset, field));
  }

  int ResolveVariable(const QString& name) override {
    for (size_t i = 0; i < c_.variables.size(); ++i) {
      CompiledVariable& v = c_.variables[i];
      if (v.name.compare(name, Qt::CaseInsensitive) != 0) continue;
      if (v.state == 1) throw ReportError(QString("variable %1 refers to itself").arg(v.name));
      if (v.state == 0 && v.expr) {
        v.state = 1;
        ReportBinder inner(c_, -1, owner_);
        const_cast<Expression*>(v.expr)->Bind(inner);
      }
      v.state = 2;
      return static_cast<int>(i);
    }
    return -1;
  }

  bool IsBand(const QString& name) override { return DataBand(name) >= 0; }

  int AddAggregate(AggregateKind kind, const Expression* expr, int argNode,
                   const QString& band) override {
    const BandKind container = band_ >= 0 ? c_.bands[band_].band->kind : BandKind::ReportSummary;
    int data = band.isEmpty() ? -1 : DataBand(band);
    if (data < 0 && band_ >= 0) {
      if (IsDataBand(container)) {
        data = band_;
      } else if (owner_[band_] >= 0) {
        data = owner_[band_];
      } else {
        const PageLayout& p = c_.pages[c_.bands[band_].page];
        if (!p.masters.empty()) data = p.masters.front();
      }
    }
    if (data < 0) throw ReportError(QString("an aggregate needs the name of its data band here"));
    AggregateSlot slot;
    slot.kind = kind;
    slot.expr = expr;
    slot.argNode = argNode;
    const int index = static_cast<int>(c_.aggregates.size());
    c_.aggregates.push_back(slot);
    CompiledBand& db = c_.bands[data];
    if (container == BandKind::PageFooter || container == BandKind::PageHeader) {
      db.postAggregates.push_back(index);
      c_.pages[c_.bands[band_].page].pageAggregates.push_back(index);
    } else {
      db.preAggregates.push_back(index);
      if (band_ >= 0 && (container == BandKind::GroupFooter || container == BandKind::Footer))
        c_.bands[band_].resetAggregates.push_back(index);
    }
    return index;
  }

 private:
  int DataBand(const QString& name) const {
    for (size_t i = 0; i < c_.bands.size(); ++i)
      if (IsDataBand(c_.bands[i].band->kind) &&
          c_.bands[i].band->name.compare(name, Qt::CaseInsensitive) == 0)
        return static_cast<int>(i);
    return -1;
  }

  CompiledReport& c_;
  int band_;
  const std::vector<int>& owner_;
};

namespace {

QString BandLabel(const Band& b) {
  return b.name.isEmpty() ? BandKindName(b.kind) : b.name;
}

}  // namespace

CompiledReport::~CompiledReport() = default;

int CompiledReport::DatasetIndex(const QString& name) const {
  for (size_t i = 0; i < datasetNames_.size(); ++i)
    if (datasetNames_[i].compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
  return -1;
}

CompiledReport::CompiledReport(const ReportTemplate& t, const ReportInputs& in,
                               PreparedReport* out) {
  // Datasets are looked up under the names the caller bound them to.
  for (const DatasetBinding& d : in.datasets) {
    if (!d.source) throw ReportError(QString("dataset %1 has no source").arg(d.name));
    datasets.push_back(d.source);
    datasetNames_.push_back(d.name);
  }

  // Variables: the template's, then the caller's (a caller's value replaces the template's).
  auto setVariable = [&](const QString& name, Value value, const QString* expression) {
    CompiledVariable* v = nullptr;
    for (CompiledVariable& x : variables)
      if (x.name.compare(name, Qt::CaseInsensitive) == 0) v = &x;
    if (!v) {
      variables.push_back({name, {}, nullptr, 0});
      v = &variables.back();
    }
    v->value = std::move(value);
    v->expr = nullptr;
    if (expression) {
      try {
        expressions_.push_back(Expression::Parse(*expression));
      } catch (const ReportError& e) {
        throw ReportError(QString("variable %1: %2").arg(name, e.what()));
      }
      v->expr = &expressions_.back();
    }
  };
  for (const VariableDef& v : t.variables) setVariable(v.name, {}, &v.expression);
  for (const VariableBinding& v : in.variables)
    setVariable(v.name, v.isExpression ? Value() : Value::FromVariant(v.value),
                v.isExpression ? &v.expression : nullptr);

  for (size_t p = 0; p < t.pages.size(); ++p) {
    const int first = static_cast<int>(bands.size());
    for (const Band& b : t.pages[p].bands) {
      CompiledBand cb;
      cb.band = &b;
      cb.page = static_cast<int>(p);
      bands.push_back(std::move(cb));
    }
    pages.emplace_back();
    pages.back().tpl = &t.pages[p];
    BuildStructure(static_cast<int>(p), first);
  }
  BuildLinks(in);
  for (size_t i = 0; i < bands.size(); ++i) CompileBand(static_cast<int>(i), out);

  // Variables nobody read are still checked, so a broken one is reported up front.
  for (CompiledVariable& v : variables) {
    if (!v.expr) continue;
    if (v.state == 0) {
      v.state = 1;
      ReportBinder b(*this, -1, owner_);
      try {
        const_cast<Expression*>(v.expr)->Bind(b);
      } catch (const ReportError& e) {
        throw ReportError(QString("variable %1: %2").arg(v.name, e.what()));
      }
      v.state = 2;
    }
  }
  for (const Expression& e : expressions_)
    usesTotalPages = usesTotalPages || e.Uses(SystemVar::TotalPages);
  out->outlineVisible = in.outlineVisible;
  CompileNotes(t, in, out);
}

void CompiledReport::CompileNotes(const ReportTemplate& t, const ReportInputs& in, PreparedReport* out) {
  if (in.notes.empty()) return;
  notes = &in.notes;
  // The page's own frame, headed by the report's title as page 1 is, so a notes page read
  // alone still says which report and which run it belongs to; column header and groups
  // belong to the figures.
  if (!pages.empty()) {
    const PageLayout& first = pages.front();
    notesLayout.tpl = first.tpl;
    notesLayout.title = first.title;
    notesLayout.pageHeader = first.pageHeader;
    notesLayout.pageFooter = first.pageFooter;
    notesLayout.pageAggregates = first.pageAggregates;
  } else {
    notesLayout.tpl = &barePage_;
  }
  TextStyle body;
  body.font = t.defaultFont;
  body.wordWrap = true;
  TextStyle title = body;
  title.font.bold = true;
  title.font.size = kNoteTitlePoints;
  noteStyle = out->InternStyle(body);
  noteTitleStyle = out->InternStyle(title);
}

void CompiledReport::BuildStructure(int page, int first) {
  PageLayout& layout = pages[page];
  owner_.resize(bands.size(), -1);
  int lastData[3] = {-1, -1, -1};
  int last = -1;
  std::vector<int> pendingGroups;
  int pendingHeader = -1;
  auto single = [&](int* slot, int index) {
    if (*slot >= 0)
      throw ReportError(QString("band %1: a page has only one %2")
                            .arg(BandLabel(*bands[index].band), BandKindName(bands[index].band->kind)));
    *slot = index;
  };
  for (int i = first; i < static_cast<int>(bands.size()); ++i) {
    CompiledBand& cb = bands[i];
    const Band& b = *cb.band;
    switch (b.kind) {
      case BandKind::ReportTitle: single(&layout.title, i); break;
      case BandKind::ReportSummary: single(&layout.summary, i); break;
      case BandKind::PageHeader: single(&layout.pageHeader, i); break;
      case BandKind::PageFooter: single(&layout.pageFooter, i); break;
      case BandKind::ColumnHeader: single(&layout.columnHeader, i); break;
      case BandKind::GroupHeader:
        if (b.condition.trimmed().isEmpty())
          throw ReportError(QString("band %1: a group header needs a condition").arg(BandLabel(b)));
        pendingGroups.push_back(i);
        break;
      case BandKind::Header:
        if (pendingHeader >= 0)
          throw ReportError(QString("band %1: two headers for one data band").arg(BandLabel(b)));
        pendingHeader = i;
        break;
      case BandKind::MasterData:
      case BandKind::DetailData:
      case BandKind::SubDetail: {
        const int level = b.kind == BandKind::MasterData ? 0 : (b.kind == BandKind::DetailData ? 1 : 2);
        cb.parent = level > 0 ? lastData[level - 1] : -1;
        if (level > 0 && cb.parent < 0)
          throw ReportError(QString("band %1: no master band above it").arg(BandLabel(b)));
        for (int g : pendingGroups) {
          cb.groups.push_back({g, -1, nullptr});
          owner_[g] = i;
        }
        pendingGroups.clear();
        if (pendingHeader >= 0) owner_[pendingHeader] = i;
        cb.header = pendingHeader;
        pendingHeader = -1;
        lastData[level] = i;
        for (int l = level + 1; l < 3; ++l) lastData[l] = -1;
        last = i;
        if (level == 0) layout.masters.push_back(i);
        else bands[cb.parent].children.push_back(i);
        break;
      }
      case BandKind::Footer:
      case BandKind::GroupFooter: {
        // The nearest data band (then its masters) still missing such a footer takes it.
        int target = -1;
        for (int d = last; d >= 0 && target < 0; d = bands[d].parent) {
          CompiledBand& db = bands[d];
          if (b.kind == BandKind::Footer) {
            if (db.footer < 0) {
              db.footer = i;
              target = d;
            }
          } else {
            for (int g = static_cast<int>(db.groups.size()) - 1; g >= 0; --g)
              if (db.groups[g].footer < 0) {
                db.groups[g].footer = i;
                target = d;
                break;
              }
          }
        }
        if (target < 0)
          throw ReportError(QString("band %1: no data band or group for this footer").arg(BandLabel(b)));
        owner_[i] = target;
        break;
      }
    }
  }
  if (!pendingGroups.empty() || pendingHeader >= 0)
    throw ReportError(QString("band %1: not followed by a data band")
                          .arg(BandLabel(*bands[pendingGroups.empty() ? pendingHeader
                                                                      : pendingGroups.front()].band)));
}

void CompiledReport::BuildLinks(const ReportInputs& in) {
  struct Cached {
    int dataset;
    std::vector<int> fields;
    const DetailIndex* index;
  };
  std::vector<Cached> cache;
  for (CompiledBand& cb : bands) {
    const Band& b = *cb.band;
    if (!IsDataBand(b.kind)) continue;
    if (!b.dataset.isEmpty()) {
      cb.dataset = DatasetIndex(b.dataset);
      if (cb.dataset < 0)
        throw ReportError(QString("band %1: unknown dataset %2").arg(BandLabel(b), b.dataset));
    }
  }
  for (CompiledBand& cb : bands) {
    const Band& b = *cb.band;
    if (!IsDataBand(b.kind) || cb.parent < 0 || cb.dataset < 0) continue;
    QStringList master = b.masterFields, detail = b.detailFields;
    for (const DetailLink& l : in.links)
      if (l.dataset.compare(b.dataset, Qt::CaseInsensitive) == 0) {
        master = l.masterFields;
        detail = l.detailFields;
      }
    if (master.isEmpty()) continue;
    if (master.size() != detail.size())
      throw ReportError(QString("band %1: link fields differ in count").arg(BandLabel(b)));
    const int parentDs = bands[cb.parent].dataset;
    if (parentDs < 0)
      throw ReportError(QString("band %1: its master band has no dataset to link to").arg(BandLabel(b)));
    std::vector<int> fields;
    for (int k = 0; k < master.size(); ++k) {
      const int mf = datasets[parentDs]->FieldIndex(master[k]);
      const int df = datasets[cb.dataset]->FieldIndex(detail[k]);
      if (mf < 0 || df < 0)
        throw ReportError(QString("band %1: unknown link field %2")
                              .arg(BandLabel(b), mf < 0 ? master[k] : detail[k]));
      cb.masterFields.push_back(mf);
      fields.push_back(df);
    }
    const DetailIndex* found = nullptr;
    for (const Cached& c : cache)
      if (c.dataset == cb.dataset && c.fields == fields) found = c.index;
    if (!found) {
      indexes_.push_back(std::make_unique<DetailIndex>(*datasets[cb.dataset], fields));
      found = indexes_.back().get();
      cache.push_back({cb.dataset, fields, found});
    }
    cb.link = found;
  }
}

const Expression* CompiledReport::Compile(const QString& text, const QString& owner, int band) {
  try {
    expressions_.push_back(Expression::Parse(text));
    ReportBinder binder(*this, band, owner_);
    expressions_.back().Bind(binder);
  } catch (const ReportError& e) {
    throw ReportError(QString("%1: %2").arg(owner, e.what()));
  }
  return &expressions_.back();
}

void CompiledReport::CompileBand(int index, PreparedReport* out) {
  CompiledBand& cb = bands[index];
  const Band& b = *cb.band;
  const QString label = QString("band %1").arg(BandLabel(b));
  if (b.kind == BandKind::GroupHeader) {
    const Expression* cond = Compile(b.condition, label, index);
    for (CompiledBand& d : bands)
      for (GroupLevel& g : d.groups)
        if (g.header == index) g.condition = cond;
  }
  if (!b.outline.trimmed().isEmpty()) cb.outline = Compile(b.outline, label + " outline", index);
  cb.objects.resize(b.objects.size());
  for (size_t i = 0; i < b.objects.size(); ++i) CompileObject(cb, b.objects[i], out, &cb.objects[i]);
}

void CompiledReport::CompileObject(CompiledBand& cb, const ReportObject& o, PreparedReport* out,
                                   CompiledObject* co) {
  const int bandIndex = static_cast<int>(&cb - bands.data());
  const QString owner = QString("object %1 on band %2")
                            .arg(o.name.isEmpty() ? QStringLiteral("(unnamed)") : o.name,
                                 BandLabel(*cb.band));
  co->src = &o;
  co->style = out->InternStyle(o.style);
  switch (o.kind) {
    case ObjectKind::Text: {
      std::vector<TextPart> parts;
      try {
        parts = SplitTextTemplate(o.text);
      } catch (const ReportError& e) {
        throw ReportError(QString("%1: %2").arg(owner, e.what()));
      }
      for (const TextPart& p : parts) {
        CompiledPart cp;
        if (!p.isExpression) {
          cp.literal = p.literal;
        } else {
          cp.expr = Compile(p.expression, owner, bandIndex);
          cp.format = o.format;
          int ds, fld;
          if (cp.format.isEmpty() && cp.expr->IsSingleField(&ds, &fld))
            cp.format = datasets[ds]->displayFormat(fld);
        }
        co->parts.push_back(cp);
      }
      if (co->parts.size() == 1 && co->parts[0].expr) co->single = co->parts[0].expr;
      co->displayFormat = co->single ? co->parts[0].format : o.format;
      if (!co->displayFormat.isEmpty()) co->format = out->InternFormat(co->displayFormat);
      co->measure = o.stretch;
      cb.measures = cb.measures || co->measure;
      break;
    }
    case ObjectKind::Picture:
      co->picture = static_cast<int>(out->pictures.size());
      out->pictures.push_back(o.image);
      break;
    case ObjectKind::Chart:
    case ObjectKind::CrossTab: {
      co->dataset = DatasetIndex(o.dataset);
      if (co->dataset < 0) throw ReportError(QString("%1: unknown dataset %2").arg(owner, o.dataset));
      const DataSource& src = *datasets[co->dataset];
      auto field = [&](const QString& name) {
        const int f = src.FieldIndex(name);
        if (f < 0) throw ReportError(QString("%1: unknown field %2.%3").arg(owner, o.dataset, name));
        return f;
      };
      if (o.kind == ObjectKind::Chart) {
        co->field1 = field(o.categoryField);
        co->field2 = field(o.valueField);
        static const QRgb kPalette[] = {0x4472C4, 0xED7D31, 0xA5A5A5, 0xFFC000,
                                        0x5B9BD5, 0x70AD47, 0x264478, 0x9E480E};
        for (QRgb rgb : kPalette) {
          TextStyle s = o.style;
          s.fill = QColor(rgb);
          s.frame.color = QColor(0, 0, 0);
          s.chartPart = true;
          co->extraStyles.push_back(out->InternStyle(s));
        }
        TextStyle label = o.style;
        label.fill = QColor();
        label.font.size = std::max(5.0, o.style.font.size - 2);
        label.hAlign = HAlign::Center;
        label.chartPart = true;
        co->extraStyles.push_back(out->InternStyle(label));
      } else {
        co->field1 = field(o.rowField);
        co->field2 = field(o.columnField);
        co->field3 = field(o.cellField);
        TextStyle cell = o.style;
        cell.frame.left = cell.frame.top = cell.frame.right = cell.frame.bottom = true;
        cell.hAlign = HAlign::Right;
        co->extraStyles.push_back(out->InternStyle(cell));
        TextStyle head = cell;
        head.font.bold = true;
        head.hAlign = HAlign::Center;
        if (!head.fill.isValid()) head.fill = QColor(0xE0, 0xE0, 0xE0);
        co->extraStyles.push_back(out->InternStyle(head));
        if (!o.format.isEmpty()) co->format = out->InternFormat(o.format);
        cb.measures = true;
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace orv::reporting
