/*
 * Shows the scene's charges as rows and reports edits and selections through the Changed and
 * Selected callbacks. Show copies the explorer's charges into shown_, and an edit starts from that
 * copy, so the table itself never alters the scene. While Show fills the cells, showing_ and a
 * signal blocker keep its own writes from being reported as edits.
 */
#include "fieldview/charge_table.h"

#include <QHeaderView>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cstdio>

namespace {

QString ColourText(const RGBQUAD& c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.rgbRed, c.rgbGreen, c.rgbBlue);
  return QString::fromLatin1(text);
}

QString Short(double value) { return QString::number(value, 'g', 4); }

bool ParseColour(const QString& text, RGBQUAD& colour) {
  const QString t = text.trimmed();
  if (t.size() != 7 || t[0] != '#') return false;
  bool ok = false;
  const uint32_t v = t.mid(1).toUInt(&ok, 16);
  if (!ok) return false;
  // RGBQUAD lists blue first: "#ff8000" gives blue 0, green 128 and red 255.
  colour = RGBQUAD{uint8_t(v & 0xff), uint8_t((v >> 8) & 0xff), uint8_t((v >> 16) & 0xff), 0};
  return true;
}

}  // namespace

ChargeTable::ChargeTable(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  table_ = new QTableWidget(0, 5, this);
  table_->setHorizontalHeaderLabels({tr("x (m)"), tr("y (m)"), tr("z (m)"), tr("q"), tr("colour")});
  table_->verticalHeader()->setVisible(true);
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setToolTip(
      tr("the scene's charges: type a value to change it; a change the scene "
         "refuses is said over the picture and the table keeps the value in use"));
  layout->addWidget(table_);
  QObject::connect(table_, &QTableWidget::cellChanged, this, [this](int row, int column) {
    // row is checked against shown_ because the charge is read from there, not from the rounded
    // cells.
    if (showing_ || row < 0 || size_t(row) >= shown_.size() || !Changed) return;
    FieldCharge charge = shown_[size_t(row)];
    const QString text = table_->item(row, column)->text();
    bool ok = true;
    const double value = text.trimmed().toDouble(&ok);
    switch (column) {
      case 0: charge.Position.x = value; break;
      case 1: charge.Position.y = value; break;
      case 2: charge.Position.z = value; break;
      case 3: charge.Charge = value; break;
      // ok is set anew here, since a colour's text has already failed as a number above.
      default: ok = ParseColour(text, charge.Colour); break;
    }
    if (!ok) charge.Charge = 0;  // refused by the scene's rule, with its message
    Changed(int32_t(row), charge);
  });
  QObject::connect(table_, &QTableWidget::itemSelectionChanged, this, [this] {
    if (showing_ || !Selected) return;
    // An empty selection is reported as -1.
    const QList<QTableWidgetSelectionRange> ranges = table_->selectedRanges();
    Selected(ranges.isEmpty() ? -1 : int32_t(ranges.first().topRow()));
  });
}

void ChargeTable::Show(const Explorer& explorer) {
  showing_ = true;
  const QSignalBlocker blocker(table_);
  // Holds every charge, even those past the last row, so a row's number is also its charge's
  // index.
  shown_ = explorer.File().charges;
  // A table of very many charges shows the first ones; the rest are the file's.
  constexpr size_t kMostRows = 2000;
  const int rows = int(std::min(shown_.size(), kMostRows));
  table_->setRowCount(rows);
  for (int r = 0; r < rows; ++r) {
    const FieldCharge& c = shown_[size_t(r)];
    // Four digits to read; a cell typed in replaces only its own value, the others keep
    // theirs to the last bit.
    const QString cells[5] = {Short(c.Position.x), Short(c.Position.y), Short(c.Position.z),
                              Short(c.Charge), ColourText(c.Colour)};
    for (int k = 0; k < 5; ++k) {
      QTableWidgetItem* item = table_->item(r, k);
      // Items are made once and then reused; setItem hands them to the table, which deletes them.
      if (item == nullptr) table_->setItem(r, k, item = new QTableWidgetItem);
      // Compares with the cell's present text, so a typed value that was not taken is overwritten
      // by the one in use.
      if (item->text() != cells[k]) item->setText(cells[k]);
    }
  }
  // -1, or a charge beyond the rows shown, leaves no row selected.
  const int32_t selected = explorer.Selected();
  if (selected >= 0 && selected < rows)
    table_->selectRow(selected);
  else
    table_->clearSelection();
  showing_ = false;
}
