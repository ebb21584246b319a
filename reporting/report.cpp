#include "reporting/report.h"

#include "reporting/compiled_report.h"
#include "reporting/pdf_export.h"
#include "reporting/preparer.h"
#include "reporting/spreadsheet_xml_export.h"
#include "reporting/template_file.h"
#include "reporting/xls_export.h"

namespace orv::reporting {

void Report::LoadFromFile(const QString& path) {
  template_ = LoadTemplate(path);
  prepared_ = {};
  isPrepared_ = false;
}

void Report::SaveToFile(const QString& path) const { SaveTemplate(template_, path); }

bool Report::HasDetailBand(const QString& name) const {
  const Band* b = template_.FindBand(name);
  return b && b->kind == BandKind::DetailData;
}

void Report::SetDataSource(const DataSource* source) { SetDataSource(source->name(), source); }

void Report::SetDataSource(const QString& name, const DataSource* source) {
  for (DatasetBinding& d : inputs_.datasets)
    if (d.name.compare(name, Qt::CaseInsensitive) == 0) {
      d.source = source;
      return;
    }
  inputs_.datasets.push_back({name, source});
}

void Report::SetVariable(const QString& name, const QVariant& value) {
  for (VariableBinding& v : inputs_.variables)
    if (v.name.compare(name, Qt::CaseInsensitive) == 0) {
      v = {name, value, {}, false};
      return;
    }
  inputs_.variables.push_back({name, value, {}, false});
}

void Report::SetVariableExpression(const QString& name, const QString& expression) {
  for (VariableBinding& v : inputs_.variables)
    if (v.name.compare(name, Qt::CaseInsensitive) == 0) {
      v = {name, {}, expression, true};
      return;
    }
  inputs_.variables.push_back({name, {}, expression, true});
}

void Report::SetDetailLink(const QString& dataset, const QStringList& masterFields,
                           const QStringList& detailFields) {
  for (DetailLink& l : inputs_.links)
    if (l.dataset.compare(dataset, Qt::CaseInsensitive) == 0) {
      l = {dataset, masterFields, detailFields};
      return;
    }
  inputs_.links.push_back({dataset, masterFields, detailFields});
}

const PreparedReport& Report::Prepare() {
  prepared_ = {};
  isPrepared_ = false;
  PreparedReport r;
  r.title = template_.title.isEmpty() ? template_.name : template_.title;
  CompiledReport compiled(template_, inputs_, &r);
  int total = 0;
  if (compiled.usesTotalPages) {
    // Heights rarely depend on an aggregate: the count leaves them out until it reads one.
    Preparer count(compiled, &r, Preparer::Pass::Count, 0);
    count.Run();
    total = count.pageCount();
    if (count.readAggregate()) {
      Preparer again(compiled, &r, Preparer::Pass::CountWithAggregates, 0);
      again.Run();
      total = again.pageCount();
    }
  }
  Preparer pages(compiled, &r, Preparer::Pass::Pages, total);
  pages.Run();
  prepared_ = std::move(r);
  isPrepared_ = true;
  return prepared_;
}

void Report::EnsurePrepared() {
  if (!isPrepared_) Prepare();
}

void Report::ExportPdf(const QString& path) {
  EnsurePrepared();
  orv::reporting::ExportPdf(prepared_, path);
}

void Report::ExportXls(const QString& path) {
  EnsurePrepared();
  orv::reporting::ExportXls(prepared_, path);
}

void Report::ExportSpreadsheetXml(const QString& path) {
  EnsurePrepared();
  orv::reporting::ExportSpreadsheetXml(prepared_, path);
}

}  // namespace orv::reporting
