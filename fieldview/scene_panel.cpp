#include "fieldview/scene_panel.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>
#include <vector>

#include "fieldview/setting_texts.h"
#include "scene/scene_file.h"

// One setting: a slider over positions 0..positions, linear or logarithmic between least and
// most, and a spin box of the same range.
struct ScenePanel::Row {
  QSlider* slider = nullptr;
  QDoubleSpinBox* spin = nullptr;
  int positions = 0;
  double least = 0, most = 0;
  bool logarithmic = false;
  double* value = nullptr;
  bool field = false;

  double ValueAt(int position) const {
    const double t = double(position) / positions;
    if (logarithmic)
      return std::pow(10.0, std::log10(least) + t * (std::log10(most) - std::log10(least)));
    return least + t * (most - least);
  }
  int PositionOf(double v) const {
    double t = logarithmic
                   ? (std::log10(v) - std::log10(least)) / (std::log10(most) - std::log10(least))
                   : (v - least) / (most - least);
    if (!(t >= 0)) t = 0;
    if (t > 1) t = 1;
    return int(std::lrint(t * positions));
  }
  void Show(double v) {
    const QSignalBlocker a(slider), b(spin);
    slider->setValue(PositionOf(v));
    spin->setValue(v);
  }
};

ScenePanel::ScenePanel(QWidget* parent) : QWidget(parent) {
  auto* grid = new QGridLayout(this);
  grid->setColumnStretch(0, 1);
  AddRow(SettingRow::Step, 1000, 6, 0.0001, 0.1, 0.0001, true, &values_.step, true);
  AddRow(SettingRow::Power, 790, 2, 0.1, 8, 0.1, false, &values_.power, true);
  AddRow(SettingRow::Lines, 999, 0, 1, 1000, 1, false, nullptr, true);
  AddRow(SettingRow::ViewDistance, 1000, 3, 0.05, 2, 0.01, false, &values_.viewDistance, false);
  AddRow(SettingRow::EyeDistance, 1000, 4, 0, 0.05, 0.0005, false, &values_.eyeDistance, false);
  // Lines are whole: their spin box keeps its own integer range.
  Row* lines = rows_[2];
  lines->spin->setRange(1, kMaxLinesPerUnitCharge);
  grid->setRowStretch(grid->rowCount(), 1);
  SetValues(values_);
}

ScenePanel::~ScenePanel() {
  for (Row* row : rows_) delete row;
}

ScenePanel::Row* ScenePanel::AddRow(SettingRow setting, int positions, int decimals, double least,
                                    double most, double spin_step, bool logarithmic, double* value,
                                    bool field) {
  auto* grid = static_cast<QGridLayout*>(layout());
  const int r = int(rows_.size());
  auto* row = new Row;
  row->positions = positions;
  row->least = least;
  row->most = most;
  row->logarithmic = logarithmic;
  row->value = value;
  row->field = field;
  row->slider = new QSlider(Qt::Horizontal, this);
  row->slider->setRange(0, positions);
  row->slider->setFocusPolicy(Qt::ClickFocus);
  row->spin = new QDoubleSpinBox(this);
  row->spin->setDecimals(decimals);
  row->spin->setRange(least, most);
  row->spin->setSingleStep(spin_step);
  row->spin->setKeyboardTracking(false);
  row->spin->setFocusPolicy(Qt::StrongFocus);  // Tab from the picture reaches the values
  // The label, the slider and the spin box each say what the setting does.
  const SettingText& text = SettingTextOf(setting);
  // As a paragraph, which Qt wraps to a tooltip's width.
  const QString tooltip =
      QStringLiteral("<p>") + QString::fromUtf8(text.tooltip).toHtmlEscaped() + "</p>";
  auto* label = new QLabel(QString::fromUtf8(text.label), this);
  label->setObjectName(QString::fromUtf8(text.key));
  row->slider->setObjectName(QString::fromUtf8(text.key) + QStringLiteral("_slider"));
  row->spin->setObjectName(QString::fromUtf8(text.key) + QStringLiteral("_spin"));
  for (QWidget* widget : {static_cast<QWidget*>(label), static_cast<QWidget*>(row->slider),
                          static_cast<QWidget*>(row->spin)})
    widget->setToolTip(tooltip);
  grid->addWidget(label, 2 * r, 0, 1, 2);
  grid->addWidget(row->slider, 2 * r + 1, 0);
  grid->addWidget(row->spin, 2 * r + 1, 1);
  rows_.push_back(row);

  auto changed = [this, row](double v) {
    if (row->value != nullptr)
      *row->value = v;
    else
      values_.lines = int(std::lrint(v));
    if (row->field ? bool(FieldChanged) : bool(ViewChanged))
      (row->field ? FieldChanged : ViewChanged)();
  };
  QObject::connect(row->slider, &QSlider::valueChanged, this, [row, changed](int position) {
    const double v = row->ValueAt(position);
    {
      const QSignalBlocker blocker(row->spin);
      row->spin->setValue(v);
    }
    changed(row->spin->value());  // the value as the spin box shows it
  });
  QObject::connect(row->spin, &QDoubleSpinBox::valueChanged, this, [row, changed](double v) {
    {
      const QSignalBlocker blocker(row->slider);
      row->slider->setValue(row->PositionOf(v));
    }
    changed(v);
  });
  return row;
}

void ScenePanel::SetValues(const PanelValues& values) {
  values_ = values;
  rows_[0]->Show(values_.step);
  rows_[1]->Show(values_.power);
  rows_[2]->Show(values_.lines);
  rows_[3]->Show(values_.viewDistance);
  rows_[4]->Show(values_.eyeDistance);
}
