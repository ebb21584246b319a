#include "reporting/ui/expression_check.h"

#include "reporting/error.h"
#include "reporting/expression.h"
#include "reporting/text_template.h"

namespace orv::reporting {

namespace {

// Resolves names the way the preparation will, against what the designer knows.
class CheckBinder : public Binder {
 public:
  CheckBinder(const ReportTemplate& t, const std::vector<const DataSource*>& sources)
      : t_(t), sources_(sources) {}

  void ResolveField(const QString& dataset, const QString& field, int* ds, int* fld) override {
    for (size_t i = 0; i < sources_.size(); ++i) {
      if (sources_[i]->name().compare(dataset, Qt::CaseInsensitive) != 0) continue;
      *ds = static_cast<int>(i);
      *fld = sources_[i]->FieldIndex(field);
      if (*fld < 0)
        throw ReportError(QString("dataset %1 has no field %2").arg(sources_[i]->name(), field));
      return;
    }
    throw ReportError(QString("no dataset named %1 is known here").arg(dataset));
  }
  int ResolveVariable(const QString& name) override {
    for (size_t i = 0; i < t_.variables.size(); ++i)
      if (t_.variables[i].name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
  }
  bool IsBand(const QString& name) override {
    const Band* b = t_.FindBand(name);
    return b && IsDataBand(b->kind);
  }
  int AddAggregate(AggregateKind, const Expression*, int, const QString&) override { return 0; }

 private:
  const ReportTemplate& t_;
  const std::vector<const DataSource*>& sources_;
};

QString What(const std::exception& e) { return QString::fromUtf8(e.what()); }

ExpressionCheck Check(const QString& text, const ReportTemplate& t,
                      const std::vector<const DataSource*>& sources) {
  Expression e;
  try {
    e = Expression::Parse(text);
  } catch (const ReportError& err) {
    return {ExpressionCheck::Level::Error, What(err)};
  }
  try {
    CheckBinder binder(t, sources);
    e.Bind(binder);
  } catch (const ReportError& err) {
    return {ExpressionCheck::Level::Warning, What(err)};
  }
  return {};
}

}  // namespace

ExpressionCheck CheckExpression(const QString& text, const ReportTemplate& t,
                                const std::vector<const DataSource*>& sources) {
  if (text.trimmed().isEmpty()) return {};
  return Check(text, t, sources);
}

ExpressionCheck CheckTextTemplate(const QString& text, const ReportTemplate& t,
                                  const std::vector<const DataSource*>& sources) {
  std::vector<TextPart> parts;
  try {
    parts = SplitTextTemplate(text);
  } catch (const ReportError& err) {
    return {ExpressionCheck::Level::Error, What(err)};
  }
  ExpressionCheck worst;
  for (const TextPart& part : parts) {
    if (!part.isExpression) continue;
    const ExpressionCheck c = Check(part.expression, t, sources);
    if (c.level == ExpressionCheck::Level::Error) return c;
    if (c.level == ExpressionCheck::Level::Warning && worst.level == ExpressionCheck::Level::Ok)
      worst = c;
  }
  return worst;
}

}  // namespace orv::reporting
