/*
 * Builds a modal two-column table from kKeyActions and runs it until the user closes it. A row
 * added to that array shows up here with no change to this code.
 */
#include "fieldview/keys_dialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <iterator>

#include "fieldview/keys_table.h"

void ShowKeysDialog(QWidget* parent) {
  QDialog dialog(parent);
  dialog.setWindowTitle(QObject::tr("Keys"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* table = new QTableWidget(int(std::size(kKeyActions)), 2, &dialog);
  table->setHorizontalHeaderLabels({QObject::tr("Key"), QObject::tr("Action")});
  table->verticalHeader()->hide();
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The table was sized from the same array, so r stays inside it; the table takes ownership of
  // the items.
  for (int r = 0; r < int(std::size(kKeyActions)); ++r) {
    table->setItem(r, 0, new QTableWidgetItem(QString::fromUtf8(kKeyActions[r].keys)));
    table->setItem(r, 1, new QTableWidgetItem(QString::fromUtf8(kKeyActions[r].action)));
  }
  table->resizeColumnsToContents();
  table->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(table);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  dialog.resize(640, 560);
  // exec runs a nested event loop and returns on close, after which the dialog takes its child
  // widgets with it.
  dialog.exec();
}
