/*
 * Lays out one tool button per Button value, and a click runs the matching dataset operation
 * through framework::Guarded with `events`. The navigator registers as the dataset's observer, so
 * every notification recomputes which buttons are enabled. It detaches in its destructor, or drops
 * its pointer when the dataset is destroyed first.
 */
#include "admin/recipients/record_navigator.h"

#include <QHBoxLayout>
#include <QToolButton>

#include "data/dataset.h"
#include "framework/application_events.h"

namespace orv::admin {

namespace {

struct ButtonLook {
  const char* text;
  const char* hint;
};

// Indexed by the Button enum, so the entries must stay in the enum's order, First to Refresh.
constexpr ButtonLook kLooks[RecordNavigator::ButtonCount] = {
    {"|<", "First record"}, {"<", "Prior record"},   {">", "Next record"},     {">|", "Last record"},
    {"+", "Insert record"}, {"-", "Delete record"},  {"^", "Edit record"},     {"\u2713", "Post edit"},
    {"x", "Cancel edit"},   {"\u21bb", "Refresh data"},
};

}  // namespace

RecordNavigator::RecordNavigator(data::Dataset& dataset, framework::TOVApplicationEvents& events, QWidget* parent)
    : QWidget(parent), dataset_(&dataset) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(1);
  for (int i = 0; i < ButtonCount; ++i) {
    auto* b = new QToolButton(this);
    b->setText(QString::fromUtf8(kLooks[i].text));
    b->setToolTip(QString::fromUtf8(kLooks[i].hint));
    buttons_[i] = b;
    layout->addWidget(b);
    const auto which = static_cast<Button>(i);
    connect(b, &QToolButton::clicked, this, framework::Guarded(events, this, [this, which] { Run(which); }));
  }
  layout->addStretch();
  dataset.AddObserver(this);
  RefreshButtons();
}

RecordNavigator::~RecordNavigator() {
  if (dataset_) dataset_->RemoveObserver(this);
}

void RecordNavigator::Run(Button which) {
  if (!dataset_) return;
  data::Dataset& ds = *dataset_;
  // Whatever happens, the buttons follow the state the dataset is left in.
  struct Refresher {
    RecordNavigator* n;
    ~Refresher() { n->RefreshButtons(); }
  } refresher{this};
  switch (which) {
    case First: ds.First(); break;
    case Prior: ds.Prior(); break;
    case Next: ds.Next(); break;
    case Last: ds.Last(); break;
    case Insert: ds.Append(); break;
    case Delete: ds.Delete(); break;
    case Edit: ds.Edit(); break;
    case Post: ds.Post(); break;
    case Cancel: ds.Cancel(); break;
    case Refresh: ds.Refresh(); break;
    // ButtonCount is only the array size, not a button; it is listed so the switch names every
    // enumerator.
    case ButtonCount: break;
  }
}

void RecordNavigator::RefreshButtons() {
  const bool active = dataset_ && dataset_->active();
  const bool editing = active && dataset_->editing();
  const bool browsing = active && !editing;
  // RecNo is treated as 1-based. With 3 rows and the cursor on row 1, First and Prior are disabled
  // and Next and Last enabled; on row 3 the reverse holds.
  int at = 0, last = 0;
  try {
    last = browsing ? dataset_->RecordCount() : 0;
    at = last > 0 ? dataset_->RecNo() : 0;
  } catch (const std::exception&) {
    last = 0;  // rows that cannot be counted cannot be moved through either
  }
  const bool hasRow = last > 0;
  // Insert needs only a modifiable dataset; Delete and Edit also need a current row.
  const bool canModify = active && dataset_->CanModify();
  buttons_[First]->setEnabled(hasRow && at > 1);
  buttons_[Prior]->setEnabled(hasRow && at > 1);
  buttons_[Next]->setEnabled(hasRow && at < last);
  buttons_[Last]->setEnabled(hasRow && at < last);
  buttons_[Insert]->setEnabled(canModify);
  buttons_[Delete]->setEnabled(canModify && hasRow);
  buttons_[Edit]->setEnabled(canModify && hasRow);
  // Post and Cancel only make sense mid-edit, and Refresh only while browsing.
  buttons_[Post]->setEnabled(editing);
  buttons_[Cancel]->setEnabled(editing);
  buttons_[Refresh]->setEnabled(browsing);
}

void RecordNavigator::DatasetEvent(data::Dataset&, data::DataEvent, int) { RefreshButtons(); }

void RecordNavigator::DatasetDestroyed(data::Dataset&) {
  // Nulling the pointer stops the destructor from unregistering from a gone dataset and makes Run
  // a no-op; RefreshButtons then disables every button.
  dataset_ = nullptr;
  RefreshButtons();
}

}  // namespace orv::admin
