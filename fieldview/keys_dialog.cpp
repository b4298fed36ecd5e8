/*
 * Fills a read-only table of two columns from the explorer's list of actions and shows it in a
 * modal window. Only actions that apply in the window and have a text for their input get a row.
 */
#include "fieldview/keys_dialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <iterator>
#include <string_view>
#include <vector>

#include "explorer/actions.h"

void ShowKeysDialog(QWidget* parent) {
  QDialog dialog(parent);
  dialog.setWindowTitle(QObject::tr("Keys"));
  auto* layout = new QVBoxLayout(&dialog);
  std::vector<const KeyAction*> rows;
  for (const KeyAction& action : KeyActions())
    if ((action.where & kInWindow) != 0 && !action.input.empty()) rows.push_back(&action);
  auto* table = new QTableWidget(int(rows.size()), 2, &dialog);
  table->setHorizontalHeaderLabels({QObject::tr("Key"), QObject::tr("Action")});
  table->verticalHeader()->hide();
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // A string_view need not end in a null character, so its length is passed along.
  auto text = [](std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); };
  for (int r = 0; r < int(rows.size()); ++r) {
    table->setItem(r, 0, new QTableWidgetItem(text(rows[size_t(r)]->input)));
    table->setItem(r, 1, new QTableWidgetItem(text(rows[size_t(r)]->effect)));
  }
  table->resizeColumnsToContents();
  table->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(table);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
  // The Close button has the reject role: a click emits rejected, not accepted.
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  dialog.resize(640, 560);
  // Returns once the window is closed, so the dialog can live on the stack and take its children
  // with it.
  dialog.exec();
}
