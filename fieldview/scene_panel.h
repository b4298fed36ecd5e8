#pragma once
// The side panel: each setting a slider with its value shown and typed in a spin box beside
// it. Step (logarithmic, 0.0001 to 0.1 m), power (0.1 to 8) and lines per unit charge
// rebuild the scene; eye-to-monitor distance and eye distance only redraw it.
//
// A value set from outside (a scene file) is kept exactly as given, though the spin box
// shows it rounded; only a change by the user replaces it.

#include <QWidget>
#include <functional>

enum class SettingRow;
class QAbstractSpinBox;
class QSlider;

struct PanelValues {
  double step = 0.01;
  double power = 2;
  int lines = 90;
  double viewDistance = 0.5;
  double eyeDistance = 0.003;
};

class ScenePanel final : public QWidget {
 public:
  explicit ScenePanel(QWidget* parent);
  ~ScenePanel() override;

  const PanelValues& Values() const { return values_; }
  // Shows values without reporting them.
  void SetValues(const PanelValues& values);

  std::function<void()> FieldChanged;  // step, power or lines
  std::function<void()> ViewChanged;   // view distance or eye distance

 private:
  struct Row;
  Row* AddRow(SettingRow setting, int positions, int decimals, double least, double most,
              double spin_step, bool logarithmic, double* value, bool field);

  PanelValues values_;
  std::vector<Row*> rows_;
};
