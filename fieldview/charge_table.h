#pragma once
// The panel's table of the scene's charges: x, y, z (metres), q and the colour of their
// lines ("#rrggbb"), each cell editable; the selected row follows the explorer's selection
// and a click on a row selects its charge. The explorer takes or refuses each change.

#include <QWidget>
#include <functional>

#include "explorer/explorer.h"

class QTableWidget;

class ChargeTable final : public QWidget {
 public:
  explicit ChargeTable(QWidget* parent);

  // The rows from the explorer's charges and its selection, without reporting them.
  void Show(const Explorer& explorer);

  std::function<void(int32_t index, const FieldCharge& charge)> Changed;
  std::function<void(int32_t index)> Selected;

 private:
  QTableWidget* table_ = nullptr;
  bool showing_ = false;
  ChargeArray shown_;
};
