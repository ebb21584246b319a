// The data walk: master rows, their detail rows through the link index, groups and
// aggregates, the outline.
#include "reporting/preparer.h"

#include <QDateTime>

#include "reporting/error.h"

namespace orv::reporting {

namespace {
const std::vector<int> kNone;  // the aggregates a pass without them adds to
}  // namespace

Preparer::Preparer(CompiledReport& c, PreparedReport* out, Pass pass, int totalPages)
    : c_(c), out_(out), countOnly_(pass != Pass::Pages), aggregates_(pass != Pass::Count),
      totalPages_(totalPages), measurer_(out->styles) {
  const QDateTime now = QDateTime::currentDateTime();
  now_ = DateTimeToSerial(now);
  today_ = DateTimeToSerial(QDateTime(now.date(), QTime(0, 0)));
  currentRow_.assign(c.datasets.size(), -1);
  readers_.resize(c.datasets.size());
  rows_.resize(c.bands.size());
  keys_.resize(c.bands.size());
  groupValues_.resize(c.bands.size());
  groupStates_.resize(c.bands.size());
  lastShown_.resize(c.bands.size());
  for (size_t i = 0; i < c.bands.size(); ++i) {
    keys_[i].resize(c.bands[i].masterFields.size());
    groupValues_[i].resize(c.bands[i].groups.size());
    groupStates_[i].resize(c.bands[i].groups.size());
  }
  for (AggregateSlot& a : c.aggregates) a.Reset();
}

void Preparer::Run() {
  for (const PageLayout& layout : c_.pages) {
    layout_ = &layout;
    StartPage(true);
    for (int master : layout.masters) RunDataBand(master);
    if (layout.summary >= 0) ShowBand(layout.summary);
    FinishPage();
  }
  RunNotes();
}

const FieldReader& Preparer::Reader(int ds, int field) {
  std::vector<std::optional<FieldReader>>& fields = readers_[ds];
  if (fields.size() <= static_cast<size_t>(field)) fields.resize(field + 1);
  std::optional<FieldReader>& reader = fields[field];
  if (!reader) reader.emplace(*c_.datasets[ds], field);
  return *reader;
}

Value Preparer::Field(int ds, int field) {
  int row = currentRow_[ds];
  if (row < 0) row = 0;  // a dataset no band walks reads as its first row
  const FieldReader& reader = Reader(ds, field);
  return row < reader.rowCount() ? reader.At(row) : Value();
}

Value Preparer::Variable(int index) {
  const CompiledVariable& v = c_.variables[index];
  return v.expr ? v.expr->Evaluate(*this) : v.value;
}

Value Preparer::System(SystemVar v) {
  switch (v) {
    case SystemVar::Page: return Value::Number(finished_ + 1);
    case SystemVar::TotalPages: return Value::Number(totalPages_);
    case SystemVar::Date: return Value::Date(today_);
    case SystemVar::Time: return Value::DateTime(now_ - today_);
    case SystemVar::Now: return Value::DateTime(now_);
    case SystemVar::Line: return Value::Number(line_);
  }
  return {};
}

Value Preparer::Aggregate(int slot) {
  if (!aggregates_) readAggregate_ = true;
  return c_.aggregates[slot].Result();
}

bool Preparer::PushOutline(int band, int page, double y) {
  const CompiledBand& cb = c_.bands[band];
  if (!cb.outline || countOnly_) return false;
  QString title;
  try {
    title = cb.outline->Evaluate(*this).toText();
  } catch (const ReportError& e) {
    throw ReportError(QString("band %1 outline: %2").arg(cb.band->name, e.what()));
  }
  OutlineEntry e{title, page, y, outlineStack_.empty() ? -1 : outlineStack_.back()};
  out_->outline.push_back(std::move(e));
  outlineStack_.push_back(static_cast<int>(out_->outline.size()) - 1);
  return true;
}

void Preparer::PopOutline(bool pushed) {
  if (pushed) outlineStack_.pop_back();
}

void Preparer::OpenGroup(int band, int level, bool notFirst) {
  const GroupLevel& g = c_.bands[band].groups[level];
  const Band& header = *c_.bands[g.header].band;
  if (header.startNewPage && notFirst && HasContent()) Break();
  ShowBand(g.header);
  GroupState& st = groupStates_[band][level];
  st.outline = PushOutline(g.header, finished_, lastTop_);
  st.reprint = header.printOnEveryPage;
  if (st.reprint) reprint_.push_back(g.header);
}

void Preparer::CloseGroups(int band, int from) {
  const CompiledBand& cb = c_.bands[band];
  for (int level = static_cast<int>(cb.groups.size()) - 1; level >= from; --level) {
    GroupState& st = groupStates_[band][level];
    if (st.reprint) {
      reprint_.pop_back();
      st.reprint = false;
    }
    if (cb.groups[level].footer >= 0) ShowBand(cb.groups[level].footer);
    PopOutline(st.outline);
    st.outline = false;
  }
}

void Preparer::RunDataBand(int band) {
  const CompiledBand& cb = c_.bands[band];
  const Band& b = *cb.band;
  const int ds = cb.dataset;
  const std::vector<int>* list = nullptr;
  int n;
  if (ds < 0) {
    n = b.rowCount;
  } else if (cb.link) {
    const int parentDs = c_.bands[cb.parent].dataset;
    std::vector<Value>& key = keys_[band];
    for (size_t k = 0; k < cb.masterFields.size(); ++k) key[k] = Field(parentDs, cb.masterFields[k]);
    cb.link->Find(key, &rows_[band]);
    list = &rows_[band];
    n = static_cast<int>(list->size());
  } else {
    n = c_.datasets[ds]->rowCount();
  }
  if (n == 0) return;

  const int savedRow = ds >= 0 ? currentRow_[ds] : 0;
  const int savedLine = line_;
  const size_t reprintDepth = reprint_.size();
  auto setRow = [&](int i) {
    if (ds >= 0) currentRow_[ds] = list ? (*list)[i] : i;
    line_ = i + 1;
  };
  setRow(0);
  if (cb.header >= 0) {
    ShowBand(cb.header);
    if (c_.bands[cb.header].band->printOnEveryPage) reprint_.push_back(cb.header);
  }
  const int levels = static_cast<int>(cb.groups.size());
  std::vector<Value>& prev = groupValues_[band];
  for (int i = 0; i < n; ++i) {
    setRow(i);
    if (levels > 0) {
      int changed = i == 0 ? 0 : levels;
      for (int g = 0; g < levels; ++g) {
        Value v;
        try {
          v = cb.groups[g].condition->Evaluate(*this);
        } catch (const ReportError& e) {
          throw ReportError(QString("band %1 condition: %2")
                                .arg(c_.bands[cb.groups[g].header].band->name, e.what()));
        }
        if (g < changed && i > 0 && !(v == prev[g])) changed = g;
        prev[g] = std::move(v);
      }
      if (i > 0 && changed < levels) {
        setRow(i - 1);  // footers show the last row of their group
        CloseGroups(band, changed);
        setRow(i);
      }
      for (int g = changed; g < levels; ++g) OpenGroup(band, g, i > 0);
    }
    for (int slot : aggregates_ ? cb.preAggregates : kNone) {
      AggregateSlot& a = c_.aggregates[slot];
      a.Add(a.argNode >= 0 ? a.expr->EvaluateNode(a.argNode, *this) : Value::Number(1));
    }
    if (b.startNewPage && i > 0 && HasContent()) Break();
    const bool ownKeep = b.keepTogether && !keep_;
    if (ownKeep) keep_ = KeepMark{finished_, page_.items.size(), y_, out_->outline.size(), reprint_.size()};
    ShowBand(band);
    for (int slot : aggregates_ ? cb.postAggregates : kNone) {
      AggregateSlot& a = c_.aggregates[slot];
      a.Add(a.argNode >= 0 ? a.expr->EvaluateNode(a.argNode, *this) : Value::Number(1));
    }
    const bool pushed = PushOutline(band, finished_, lastTop_);
    // A master row marked printOnEveryPage heads its detail rows on every page they reach.
    const bool heads = b.printOnEveryPage && !cb.children.empty();
    if (heads) reprint_.push_back(band);
    for (int child : cb.children) RunDataBand(child);
    if (heads) reprint_.pop_back();
    PopOutline(pushed);
    if (ownKeep) keep_.reset();
  }
  CloseGroups(band, 0);
  reprint_.resize(reprintDepth);
  if (cb.footer >= 0) ShowBand(cb.footer);
  if (ds >= 0) currentRow_[ds] = savedRow;
  line_ = savedLine;
}

}  // namespace orv::reporting
