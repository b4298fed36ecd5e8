#pragma once
// Help > About fieldview: the version, what the program does and its licence.

#include <QString>

class QWidget;

// The window's text, as rich text of three paragraphs.
QString AboutText();
void ShowAboutDialog(QWidget* parent);
