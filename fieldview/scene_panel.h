#pragma once
// The side panel: a row for each of the explorer's settings (explorer/settings.h), a slider
// with a spin box for a number, a menu for a choice, a box to tick for a toggle, each with
// what it does as its tooltip. A setting that does not apply to the scene is disabled with
// the reason beside it; one changed from the file's value is marked, until Reset. The panel
// shows the explorer's values in use and reports what a person sets; the explorer decides.

#include <QWidget>
#include <array>
#include <functional>

#include "explorer/explorer.h"

class QLabel;
class QPushButton;

class ScenePanel final : public QWidget {
 public:
  explicit ScenePanel(QWidget* parent);
  ~ScenePanel() override;

  // Every row from the explorer's values in use, without reporting them.
  void Show(const Explorer& explorer);

  std::function<void(SettingId id, double value)> Changed;
  std::function<void()> ResetAll;

 private:
  struct Row;
  void AddRow(const SettingInfo& info);

  std::array<Row*, kSettingCount> rows_{};
  QPushButton* reset_ = nullptr;
};
