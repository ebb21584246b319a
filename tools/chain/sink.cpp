#include "tools/chain/sink.h"

#include <cstring>
#include <stdexcept>

namespace orv::chain {

namespace {

// 10^n for the decimals of an N field (at most 18 of its 20 characters).
constexpr int64_t Pow10(int n) {
  int64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

}  // namespace

TableSink::TableSink(const std::filesystem::path& root, std::string rel, Kind kind, std::vector<xb::FieldSpec> fields,
                     int estNo, std::string period, xb::Date updated, Ledger* ledger, Tally* tally)
    : fields_(std::move(fields)),
      ledger_(ledger),
      tally_(tally),
      kind_(kind),
      rel_(std::move(rel)),
      period_(std::move(period)),
      estNo_(estNo),
      columns_(static_cast<int>(Info(kind).fields.size())) {
  const std::vector<xb::FieldSpec>& all = Info(kind).fields;
  for (size_t i = 0; i < fields_.size(); ++i)
    if (i >= all.size() || fields_[i].name != all[i].name)
      throw std::logic_error("the fields of " + rel_ + " are not a prefix of its kind's fields");
  writer_ = std::make_unique<xb::TableWriter>(root / rel_, fields_);
  writer_->SetUpdateDate(updated);
  record_ = std::make_unique<xb::RecordBuffer>(writer_->NewRecord());
  if (ledger_) {
    csv_ = &ledger_->Rows(kind);
    prefix_ = std::to_string(estNo) + ",";
    // The file column never needs quoting: generated names hold no commas.
    prefix_ += rel_ + ",";
  }
}

TableSink::TableSink(TableSink&&) noexcept = default;
TableSink& TableSink::operator=(TableSink&&) noexcept = default;
TableSink::~TableSink() = default;

void TableSink::Begin(bool deleted) {
  if (!writer_) return;
  std::memset(record_->mutable_data(), ' ', static_cast<size_t>(record_->size()));
  record_->SetDeleted(deleted);
  deleted_ = deleted;
  next_ = 0;
  if (csv_) {
    csv_->Raw(prefix_);
    csv_->Int(static_cast<int64_t>(writer_->count()) + 1);
    csv_->Raw(deleted ? ",1" : ",0");
  }
}

void TableSink::Cell(int field) {
  if (field < next_ || field >= static_cast<int>(fields_.size()))
    throw std::logic_error("field " + std::to_string(field) + " of " + rel_ + " written out of order");
  if (csv_)
    for (; next_ <= field; ++next_) csv_->Comma();
  next_ = field + 1;
}

void TableSink::Int(int field, int64_t value) {
  if (!writer_) return;
  Cell(field);
  record_->SetInteger(field, value);
  if (csv_) csv_->Fixed(value * Pow10(fields_[field].decimals), fields_[field].decimals);
}

void TableSink::Fixed(int field, int64_t scaled) {
  if (!writer_) return;
  Cell(field);
  const int decimals = fields_[field].decimals;
  if (decimals == 0) record_->SetInteger(field, scaled);
  else record_->SetNumber(field, static_cast<double>(scaled) / static_cast<double>(Pow10(decimals)));
  if (csv_) csv_->Fixed(scaled, decimals);
}

void TableSink::Text(int field, std::string_view utf8) {
  if (!writer_) return;
  Cell(field);
  record_->SetText(field, utf8, writer_->codec());
  if (csv_) csv_->Text(utf8);
}

void TableSink::Day(int field, xb::Date date) {
  if (!writer_) return;
  Cell(field);
  record_->SetDate(field, date);
  if (csv_) csv_->Day(date);
}

void TableSink::Flag(int field, bool value) {
  if (!writer_) return;
  Cell(field);
  record_->SetLogical(field, value);
  if (csv_) csv_->Raw(value ? "T" : "F");
}

void TableSink::End() {
  if (!writer_) return;
  writer_->Append(*record_);
  if (!deleted_) ++live_;
  if (csv_) {
    for (; next_ < columns_; ++next_) csv_->Comma();
    csv_->EndRow();
  }
}

void TableSink::Finish() {
  if (!writer_) return;
  writer_->Finish();
  if (ledger_) ledger_->File(rel_, kind_, estNo_, period_, writer_->count(), live_);
  if (tally_) {
    const int k = static_cast<int>(kind_);
    tally_->files[k]++;
    tally_->records[k] += writer_->count();
    tally_->live[k] += live_;
  }
  writer_.reset();
}

}  // namespace orv::chain
