#include "reporting/chart_layout.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "reporting/formatting.h"

namespace orv::reporting {

namespace {

DrawItem Item(ItemKind kind, int style, double x, double y, double w, double h) {
  DrawItem it;
  it.kind = kind;
  it.style = static_cast<short>(style);
  it.x = static_cast<float>(x);
  it.y = static_cast<float>(y);
  it.w = static_cast<float>(w);
  it.h = static_cast<float>(h);
  return it;
}

DrawItem Label(int style, double x, double y, double w, double h, QString text) {
  DrawItem it = Item(ItemKind::Text, style, x, y, w, h);
  it.text = std::move(text);
  return it;
}

// Orders keys: numbers and dates by value, everything else by text.
struct KeyLess {
  bool operator()(const Value& a, const Value& b) const {
    const bool an = a.isNumeric() || a.isDate(), bn = b.isNumeric() || b.isDate();
    if (an && bn) return a.toNumber() < b.toNumber();
    if (an != bn) return an;  // numbers before texts
    return a.toText() < b.toText();
  }
};

}  // namespace

void LayoutChart(const CompiledObject& co, const DataSource& src, std::vector<DrawItem>* items) {
  const ReportObject& o = *co.src;
  std::vector<QString> names;
  std::vector<double> values;
  std::map<QString, size_t> seen;
  for (int r = 0, n = src.rowCount(); r < n; ++r) {
    const QString cat = Value::FromVariant(src.value(r, co.field1)).toText();
    const double v = Value::FromVariant(src.value(r, co.field2)).toNumber();
    auto [it, added] = seen.emplace(cat, names.size());
    if (added) {
      names.push_back(cat);
      values.push_back(0);
    }
    values[it->second] += v;
  }
  const int labelStyle = co.extraStyles.back();
  const int colours = static_cast<int>(co.extraStyles.size()) - 1;
  if (names.empty()) {
    items->push_back(Label(labelStyle, 0, 0, o.width, o.height, QStringLiteral("(no data)")));
    return;
  }
  const double labelH = std::max(3.0, o.style.font.size * 0.45);
  if (o.chart == ChartKind::Pie) {
    double total = 0;
    for (double v : values) total += std::fabs(v);
    const double d = std::min(o.height, o.width * 0.6);
    double angle = 90;
    for (size_t i = 0; i < values.size(); ++i) {
      const double span = total > 0 ? -360.0 * std::fabs(values[i]) / total : 0;
      DrawItem slice = Item(ItemKind::Pie, co.extraStyles[i % colours], 0, 0, d, d);
      slice.startAngle = static_cast<float>(angle);
      slice.spanAngle = static_cast<float>(span);
      items->push_back(std::move(slice));
      angle += span;
      const double ly = i * labelH;
      if (ly + labelH > o.height) continue;
      items->push_back(Item(ItemKind::Rect, co.extraStyles[i % colours], d + 2, ly + 0.5,
                            labelH - 1, labelH - 1));
      DrawItem text = Label(labelStyle, d + 2 + labelH, ly, o.width - d - 2 - labelH, labelH,
                            names[i] + ": " + FormatValue(Value::Number(values[i]), o.format));
      items->push_back(std::move(text));
    }
    return;
  }
  // Bar and line charts: value axis on the left, category labels below.
  const double axisW = 14, plotX = axisW, plotY = 1, plotW = std::max(1.0, o.width - axisW - 1),
               plotH = std::max(1.0, o.height - labelH - 2);
  const double hi = std::max(0.0, *std::max_element(values.begin(), values.end()));
  const double lo = std::min(0.0, *std::min_element(values.begin(), values.end()));
  const double range = hi - lo > 0 ? hi - lo : 1;
  auto yOf = [&](double v) { return plotY + plotH * (hi - v) / range; };
  const int axisStyle = co.style;
  items->push_back(Item(ItemKind::Line, axisStyle, plotX, plotY, 0, plotH));
  items->push_back(Item(ItemKind::Line, axisStyle, plotX, yOf(0), plotW, 0));
  for (double v : {hi, lo}) {
    if (v == lo && lo == hi) continue;
    DrawItem t = Label(labelStyle, 0, yOf(v) - labelH / 2, axisW - 1, labelH,
                       FormatValue(Value::Number(v), o.format));
    items->push_back(std::move(t));
  }
  const double slot = plotW / static_cast<double>(values.size());
  double prevX = 0, prevY = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    const double cx = plotX + slot * (i + 0.5);
    if (o.chart == ChartKind::Bar) {
      const double top = yOf(std::max(values[i], 0.0)), bottom = yOf(std::min(values[i], 0.0));
      items->push_back(Item(ItemKind::Rect, co.extraStyles[i % colours], cx - slot * 0.35, top,
                            slot * 0.7, bottom - top));
    } else {
      const double py = yOf(values[i]);
      if (i > 0) items->push_back(Item(ItemKind::Line, co.extraStyles[0], prevX, prevY, cx - prevX, py - prevY));
      items->push_back(Item(ItemKind::Ellipse, co.extraStyles[0], cx - 0.6, py - 0.6, 1.2, 1.2));
      prevX = cx;
      prevY = py;
    }
    items->push_back(Label(labelStyle, plotX + slot * i, plotY + plotH + 0.5, slot, labelH, names[i]));
  }
}

double LayoutCrossTab(const CompiledObject& co, const DataSource& src, std::vector<DrawItem>* items) {
  const ReportObject& o = *co.src;
  std::map<Value, int, KeyLess> rowKeys, colKeys;
  const int n = src.rowCount();
  std::vector<Value> rk(n), ck(n);
  std::vector<double> cv(n);
  for (int r = 0; r < n; ++r) {
    rk[r] = Value::FromVariant(src.value(r, co.field1));
    ck[r] = Value::FromVariant(src.value(r, co.field2));
    cv[r] = Value::FromVariant(src.value(r, co.field3)).toNumber();
    rowKeys.emplace(rk[r], 0);
    colKeys.emplace(ck[r], 0);
  }
  int i = 0;
  for (auto& [k, idx] : rowKeys) idx = i++;
  i = 0;
  for (auto& [k, idx] : colKeys) idx = i++;
  const int rows = static_cast<int>(rowKeys.size()), cols = static_cast<int>(colKeys.size());
  // Cells, then a total column and a total row.
  std::vector<double> sums(static_cast<size_t>(rows + 1) * (cols + 1), 0);
  for (int r = 0; r < n; ++r) {
    const int a = rowKeys[rk[r]], b = colKeys[ck[r]];
    sums[static_cast<size_t>(a) * (cols + 1) + b] += cv[r];
    sums[static_cast<size_t>(a) * (cols + 1) + cols] += cv[r];
    sums[static_cast<size_t>(rows) * (cols + 1) + b] += cv[r];
    sums[static_cast<size_t>(rows) * (cols + 1) + cols] += cv[r];
  }
  const int cell = co.extraStyles[0], head = co.extraStyles[1];
  const double w = o.cellWidth, h = o.cellHeight;
  items->push_back(Label(head, 0, 0, w, h, {}));
  for (const auto& [k, b] : colKeys) items->push_back(Label(head, w * (b + 1), 0, w, h, k.toText()));
  items->push_back(Label(head, w * (cols + 1), 0, w, h, QStringLiteral("Total")));
  auto addRow = [&](int a, const QString& title) {
    const double y = h * (a + 1);
    items->push_back(Label(head, 0, y, w, h, title));
    for (int b = 0; b <= cols; ++b) {
      const double v = sums[static_cast<size_t>(a) * (cols + 1) + b];
      DrawItem it = Label(cell, w * (b + 1), y, w, h, FormatValue(Value::Number(v), o.format));
      it.hasNumber = true;
      it.number = v;
      it.format = static_cast<short>(co.format);
      items->push_back(std::move(it));
    }
  };
  for (const auto& [k, a] : rowKeys) addRow(a, k.toText());
  addRow(rows, QStringLiteral("Total"));
  return h * (rows + 2);
}

}  // namespace orv::reporting
