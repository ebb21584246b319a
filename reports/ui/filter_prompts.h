#pragma once
// Everything the report-filter window asks of the user or tells the user goes through
// FilterPrompts: the confirmation before modifications are dropped, error and information
// messages, and the pick list. The console uses DialogFilterPrompts; tests answer in its place.
#include <QString>
#include <optional>
#include <vector>

#include "reports/pick_lists.h"

class QWidget;

namespace orv::reports {

class TfrmGrid;

class FilterPrompts {
 public:
  virtual ~FilterPrompts() = default;
  // Asks `text` with the buttons OK and Cancel; true for OK.
  virtual bool Confirm(QWidget* parent, const QString& text) = 0;
  // Tells the user what failed and why.
  virtual void ShowError(QWidget* parent, const QString& text) = 0;
  // Tells the user something worth knowing.
  virtual void ShowInfo(QWidget* parent, const QString& text) = 0;
  // Offers `items` for ticking under `caption`, modally. The numbers of the ticked items in list
  // order, comma-separated ("" when none is ticked), when the user presses OK; nullopt on Cancel.
  virtual std::optional<QString> PickFromList(QWidget* parent, const QString& caption,
                                              const std::vector<PickItem>& items) = 0;
};

// Message boxes, and the pick-list dialog `picker` (not owned; it must outlive this object).
class DialogFilterPrompts : public FilterPrompts {
 public:
  explicit DialogFilterPrompts(TfrmGrid& picker) : picker_(picker) {}
  bool Confirm(QWidget* parent, const QString& text) override;
  void ShowError(QWidget* parent, const QString& text) override;
  void ShowInfo(QWidget* parent, const QString& text) override;
  std::optional<QString> PickFromList(QWidget* parent, const QString& caption,
                                      const std::vector<PickItem>& items) override;

 private:
  TfrmGrid& picker_;
};

}  // namespace orv::reports
