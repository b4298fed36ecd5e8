/*
 * Builds a row of widgets for each setting in SettingInfos and keeps the rows in step with the
 * explorer. A user's change goes out through Changed as the setting's id and a number, whatever
 * the widget; Show brings the explorer's state back and fills the widgets with their signals
 * blocked, so that showing a value is not reported as a change. A slider and its spin box never
 * set each other: they agree again at the next Show.
 */
#include "fieldview/scene_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <cmath>

namespace {

constexpr int kPositions = 1000;

// A spin box that shows its value as a person writes it (0.01, not 0.010000), and the
// bound's largest value, which the panel shows for no bound, as "none".
class ValueSpin final : public QDoubleSpinBox {
 public:
  ValueSpin(QWidget* parent, bool none_at_most) : QDoubleSpinBox(parent), none_(none_at_most) {
    // A spin box rounds its value to its decimals, and the default of 2 would turn 0.001 into 0.
    // textFromValue keeps the twelve from being seen.
    setDecimals(12);
  }

 protected:
  QString textFromValue(double value) const override {
    if (none_ && value >= maximum()) return tr("none");
    return locale().toString(value, 'g', 7);
  }
  double valueFromText(const QString& text) const override {
    if (none_ && text.trimmed() == tr("none")) return maximum();
    // Read in the locale it was written in, so that a decimal comma comes back as one.
    return locale().toDouble(text);
  }
  QValidator::State validate(QString& text, int&) const override {
    if (none_ && text.trimmed() == tr("none")) return QValidator::Acceptable;
    bool ok = false;
    locale().toDouble(text, &ok);
    // Unfinished text such as "-" or "no" is Intermediate, since Invalid would refuse the
    // keystroke and "none" could not be typed letter by letter.
    return ok ? QValidator::Acceptable : QValidator::Intermediate;
  }

 private:
  bool none_;
};

QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

}  // namespace

// One setting's widgets: for a number a slider over positions 0..kPositions (linear or
// logarithmic between the setting's least and most) beside a spin box; a menu; a box.
struct ScenePanel::Row {
  // Points into what SettingInfos gives and is not owned, so that table must outlive the panel. Of
  // the widgets below, those the setting's kind has no use for stay null, which Show tests.
  const SettingInfo* info = nullptr;
  QLabel* label = nullptr;
  QLabel* why = nullptr;
  QSlider* slider = nullptr;
  QDoubleSpinBox* spin = nullptr;
  QComboBox* menu = nullptr;
  QCheckBox* box = nullptr;

  double ValueAt(int position) const {
    const double t = double(position) / kPositions;
    // On a logarithmic scale from 0.01 to 100 the middle position, 500, gives 1, where a linear
    // one would give about 50. A logarithmic setting therefore needs a least value above 0.
    double v = info->logarithmic
                   ? std::pow(10.0, std::log10(info->least) +
                                        t * (std::log10(info->most) - std::log10(info->least)))
                   : info->least + t * (info->most - info->least);
    // From 1 to 8, position 500 falls on 4.5 and becomes 5.
    if (info->kind == SettingKind::Whole) v = std::round(v);
    return v;
  }
  int PositionOf(double v) const {
    double t = info->logarithmic ? (std::log10(v) - std::log10(info->least)) /
                                       (std::log10(info->most) - std::log10(info->least))
                                 : (v - info->least) / (info->most - info->least);
    // Written as a negation so that NaN, which the logarithm of a negative value gives, also ends
    // at 0 and never reaches lrint.
    if (!(t >= 0)) t = 0;
    if (t > 1) t = 1;
    // The nearest position loses precision: from 0.01 to 100 on a logarithmic scale, 3 lands on
    // 619, which ValueAt turns into about 2.992. The exact value is the spin box's to show.
    return int(std::lrint(t * kPositions));
  }
};

ScenePanel::ScenePanel(QWidget* parent) : QWidget(parent) {
  auto* grid = new QGridLayout(this);
  grid->setColumnStretch(0, 1);
  for (const SettingInfo& info : SettingInfos()) AddRow(info);
  reset_ = new QPushButton(tr("Reset to the file's values"), this);
  reset_->setToolTip(tr("the settings as the scene file gives them"));
  QObject::connect(reset_, &QPushButton::clicked, this, [this] {
    if (ResetAll) ResetAll();
  });
  grid->addWidget(reset_, grid->rowCount(), 0, 1, 2);
  // The empty row after the last one takes the spare height, which keeps the settings together at
  // the top.
  grid->setRowStretch(grid->rowCount(), 1);
}

ScenePanel::~ScenePanel() {
  // A Row is no QObject, so Qt does not free it; its widgets are the panel's children and go with
  // the panel.
  for (Row* row : rows_) delete row;
}

void ScenePanel::AddRow(const SettingInfo& info) {
  auto* grid = static_cast<QGridLayout*>(layout());
  // The first free row. A number starting at row 4 takes 4 for its label, 5 for slider and spin
  // box and 6 for the reason, so the next setting starts at 7.
  const int r = grid->rowCount();
  auto* row = new Row;
  row->info = &info;
  // Placed by id, while the order on screen is that of SettingInfos. Show uses every entry without
  // a null test, so each id needs its info.
  rows_[size_t(info.id)] = row;
  // As a paragraph, which Qt wraps to a tooltip's width.
  const QString tip = QStringLiteral("<p>") + Text(info.tip).toHtmlEscaped() + "</p>";
  const SettingId id = info.id;
  // Takes the id by value because the connections below keep copies of this lambda after AddRow
  // returns.
  auto report = [this, id](double v) {
    if (Changed) Changed(id, v);
  };
  row->why = new QLabel(this);
  row->why->setWordWrap(true);
  row->why->setStyleSheet(QStringLiteral("color: gray"));
  row->why->hide();

  switch (info.kind) {
    case SettingKind::Number:
    case SettingKind::Whole: {
      row->label = new QLabel(Text(info.label), this);
      row->slider = new QSlider(Qt::Horizontal, this);
      row->slider->setRange(0, kPositions);
      row->slider->setFocusPolicy(Qt::ClickFocus);
      row->spin = new ValueSpin(this, info.id == SettingId::Bound);
      row->spin->setRange(info.least, info.most);
      // A linear setting from 0 to 5 steps by 0.05; a logarithmic one steps by its least value, so
      // that small values can still be reached.
      row->spin->setSingleStep(info.kind == SettingKind::Whole ? 1
                               : info.logarithmic              ? info.least
                                                               : (info.most - info.least) / 100);
      // A typed number is reported once, on Enter or when the focus leaves; otherwise 250 would
      // set off changes to 2, 25 and 250.
      row->spin->setKeyboardTracking(false);
      row->spin->setFocusPolicy(Qt::StrongFocus);  // Tab from the picture reaches the values
      row->slider->setToolTip(tip);
      row->spin->setToolTip(tip);
      grid->addWidget(row->label, r, 0, 1, 2);
      grid->addWidget(row->slider, r + 1, 0);
      grid->addWidget(row->spin, r + 1, 1);
      grid->addWidget(row->why, r + 2, 0, 1, 2);
      QObject::connect(row->slider, &QSlider::valueChanged, this,
                       [row, report](int position) { report(row->ValueAt(position)); });
      QObject::connect(row->spin, &QDoubleSpinBox::valueChanged, this, report);
      break;
    }
    case SettingKind::Choice: {
      row->label = new QLabel(Text(info.label), this);
      row->menu = new QComboBox(this);
      // The index in the menu is the setting's value, so the order of the choices carries meaning.
      for (std::string_view choice : info.choices) row->menu->addItem(Text(choice));
      row->menu->setToolTip(tip);
      grid->addWidget(row->label, r, 0);
      grid->addWidget(row->menu, r, 1);
      grid->addWidget(row->why, r + 1, 0, 1, 2);
      QObject::connect(row->menu, &QComboBox::currentIndexChanged, this,
                       [report](int index) { report(double(index)); });
      break;
    }
    case SettingKind::Toggle: {
      row->box = new QCheckBox(Text(info.label), this);
      row->box->setToolTip(tip);
      grid->addWidget(row->box, r, 0, 1, 2);
      grid->addWidget(row->why, r + 1, 0, 1, 2);
      QObject::connect(row->box, &QCheckBox::toggled, this,
                       [report](bool on) { report(on ? 1 : 0); });
      break;
    }
  }
  if (row->label != nullptr) row->label->setToolTip(tip);
}

void ScenePanel::Show(const Explorer& explorer) {
  bool any_changed = false;
  for (Row* row : rows_) {
    const SettingState s = explorer.Setting(row->info->id);
    any_changed = any_changed || s.changed;
    const QString name = Text(row->info->label);
    const QString marked = s.changed ? name + tr(" (changed)") : name;
    if (row->label != nullptr) row->label->setText(marked);
    if (row->slider != nullptr) {
      // Both are blocked until the end of this block. Otherwise moving the slider would report its
      // rounded position as a change by the user and overwrite the exact value.
      const QSignalBlocker a(row->slider), b(row->spin);
      row->slider->setValue(row->PositionOf(s.value));
      row->spin->setValue(s.value);
      row->slider->setEnabled(s.applies);
      row->spin->setEnabled(s.applies);
    }
    if (row->menu != nullptr) {
      const QSignalBlocker a(row->menu);
      row->menu->setCurrentIndex(int(s.value));
      row->menu->setEnabled(s.applies);
    }
    if (row->box != nullptr) {
      const QSignalBlocker a(row->box);
      row->box->setChecked(s.value != 0);
      // A toggle has no label of its own, so the mark for a changed setting goes on the box's
      // text.
      row->box->setText(marked);
      row->box->setEnabled(s.applies);
    }
    if (row->label != nullptr) row->label->setEnabled(s.applies);
    row->why->setText(Text(s.whyNot));
    row->why->setVisible(!s.applies);
  }
  // There is something to reset only while at least one setting is marked as changed.
  reset_->setEnabled(any_changed);
}
