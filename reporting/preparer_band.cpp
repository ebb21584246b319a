// Showing one band: evaluating its texts, measuring stretched ones, placing its items.
#include <algorithm>
#include <bit>

#include "reporting/chart_layout.h"
#include "reporting/error.h"
#include "reporting/formatting.h"
#include "reporting/preparer.h"

namespace orv::reporting {

namespace {

QString ObjectLabel(const CompiledBand& cb, const CompiledObject& co) {
  return QString("object %1 on band %2")
      .arg(co.src->name.isEmpty() ? QStringLiteral("(unnamed)") : co.src->name,
           cb.band->name.isEmpty() ? BandKindName(cb.band->kind) : cb.band->name);
}

}  // namespace

void Preparer::Evaluate(int band) {
  const CompiledBand& cb = c_.bands[band];
  const size_t n = cb.objects.size();
  if (texts_.size() < n) texts_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const CompiledObject& co = cb.objects[i];
    if (co.src->kind != ObjectKind::Text || (countOnly_ && !co.measure)) continue;
    EvalText& et = texts_[i];
    // The slot served another band's object before: a text without a number keeps none (a
    // stale number would also cost the page a number it never shows).
    et.hasNumber = false;
    et.formatted = false;
    et.number = 0;
    try {
      if (co.single) {
        const Value v = co.single->Evaluate(*this);
        et.text = Shown(band, i, v, co.displayFormat);
        // A date shown by its display format keeps its day serial too: spreadsheets hold it
        // as a date cell of that format.
        if (v.kind() == Value::Kind::Number || (v.isDate() && !co.displayFormat.isEmpty())) {
          et.hasNumber = true;
          et.number = v.toNumber();
          // FormatValue gives a number as NumberFormat does (toText for an empty format).
          et.formatted = v.kind() == Value::Kind::Number;
        }
      } else if (co.parts.size() == 1) {
        et.text = co.parts[0].literal;
      } else {
        et.text.clear();
        for (const CompiledPart& p : co.parts)
          et.text += p.expr ? FormatValue(p.expr->Evaluate(*this), p.format) : p.literal;
      }
    } catch (const ReportError& e) {
      throw ReportError(QString("%1: %2").arg(ObjectLabel(cb, co), e.what()));
    }
    if (co.measure)
      et.height = measurer_.Height(co.style, co.src->width, et.text);
  }
}

QString Preparer::Shown(int band, size_t object, const Value& v, const QString& format) {
  if (v.kind() != Value::Kind::Number && !v.isDate()) return FormatValue(v, format);
  std::vector<LastShown>& shown = lastShown_[band];
  if (shown.size() <= object) shown.resize(c_.bands[band].objects.size());
  LastShown& last = shown[object];
  const double number = v.toNumber();
  if (last.kind != v.kind() || std::bit_cast<uint64_t>(last.number) != std::bit_cast<uint64_t>(number)) {
    last.kind = v.kind();
    last.number = number;
    last.text = FormatValue(v, format);
  }
  return last.text;
}

double Preparer::Height(int band) {
  const CompiledBand& cb = c_.bands[band];
  double h = cb.band->height;
  if (!cb.measures) return h;
  for (size_t i = 0; i < cb.objects.size(); ++i) {
    const CompiledObject& co = cb.objects[i];
    if (co.measure) h = std::max(h, co.src->top + std::max(co.src->height, texts_[i].height));
    else if (co.src->kind == ObjectKind::CrossTab) h = std::max(h, co.src->top + Layout(co).height);
  }
  return h;
}

const Preparer::Cached& Preparer::Layout(const CompiledObject& co) {
  auto it = cache_.find(&co);
  if (it != cache_.end()) return it->second;
  Cached c;
  const DataSource& src = *c_.datasets[co.dataset];
  if (co.src->kind == ObjectKind::Chart) {
    LayoutChart(co, src, &c.items);
    c.height = co.src->height;
  } else {
    c.height = LayoutCrossTab(co, src, &c.items);
  }
  return cache_.emplace(&co, std::move(c)).first->second;
}

void Preparer::Emit(int band, double top) {
  if (countOnly_) return;
  const CompiledBand& cb = c_.bands[band];
  const double left = layout_->tpl->marginLeft;
  PageItems& items = page_.items;
  for (size_t i = 0; i < cb.objects.size(); ++i) {
    const CompiledObject& co = cb.objects[i];
    const ReportObject& o = *co.src;
    DrawItem it;
    it.style = reprinting_ ? RepeatedStyle(co.style) : static_cast<short>(co.style);
    it.x = static_cast<float>(left + o.left);
    it.y = static_cast<float>(top + o.top);
    it.w = static_cast<float>(o.width);
    it.h = static_cast<float>(o.height);
    switch (o.kind) {
      case ObjectKind::Text: {
        EvalText& et = texts_[i];
        it.kind = ItemKind::Text;
        if (co.measure) it.h = static_cast<float>(std::max(o.height, et.height));
        it.text = et.text;
        it.hasNumber = et.hasNumber;
        it.number = et.number;
        if (et.hasNumber) {
          it.format = static_cast<short>(co.format);
          if (et.formatted) items.push_formatted(it, co.displayFormat);
          else items.push_back(it, co.displayFormat);
        } else {
          items.push_back(it);
        }
        break;
      }
      case ObjectKind::Line:
        it.kind = ItemKind::Line;
        items.push_back(it);
        break;
      case ObjectKind::Shape:
        it.kind = o.shape == ShapeKind::Ellipse ? ItemKind::Ellipse : ItemKind::Rect;
        items.push_back(it);
        break;
      case ObjectKind::Picture:
        it.kind = ItemKind::Picture;
        it.picture = co.picture;
        items.push_back(it);
        break;
      case ObjectKind::Chart:
      case ObjectKind::CrossTab:
        for (const DrawItem& src : Layout(co).items) {
          DrawItem copy = src;
          copy.x += it.x;
          copy.y += it.y;
          items.push_back(copy);
        }
        break;
    }
  }
}

void Preparer::ResetAggregates(int band) {
  for (int slot : c_.bands[band].resetAggregates) c_.aggregates[slot].Reset();
}

void Preparer::ShowBand(int band) {
  Evaluate(band);
  const double h = Height(band);
  if (y_ + h > limit_ + 1e-6 && HasContent()) {
    Break();
    Evaluate(band);  // the new page's headers reused the text buffer; Page changed too
  }
  lastTop_ = y_;
  Emit(band, y_);
  y_ += h;
  ResetAggregates(band);
}

short Preparer::RepeatedStyle(int style) {
  if (repeatedStyle_.size() <= static_cast<size_t>(style)) repeatedStyle_.resize(style + 1, -1);
  short& twin = repeatedStyle_[style];
  if (twin < 0) {
    TextStyle s = out_->styles[style];
    s.repeatedHeading = true;
    twin = static_cast<short>(out_->InternStyle(s));
  }
  return twin;
}

void Preparer::PlaceBand(int band) {
  Evaluate(band);
  const double h = Height(band);
  lastTop_ = y_;
  Emit(band, y_);
  y_ += h;
  ResetAggregates(band);
}

}  // namespace orv::reporting
