#pragma once
// The Keys window (F1): a table of every key and mouse action.

class QWidget;

void ShowKeysDialog(QWidget* parent);
