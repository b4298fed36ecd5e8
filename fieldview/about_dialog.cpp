/*
 * Builds the about text as rich text and shows it in a message box.
 */
#include "fieldview/about_dialog.h"

#include <QMessageBox>

#include "fieldview/about_text.h"

QString AboutText() {
  // Escaped so that a "<" or "&" in the text is shown and not read as markup.
  const auto paragraph = [](const std::string& text) {
    return QStringLiteral("<p>") + QString::fromStdString(text).toHtmlEscaped() +
           QStringLiteral("</p>");
  };
  return QStringLiteral("<p><b>") + QString::fromStdString(FieldviewVersionLine()).toHtmlEscaped() +
         QStringLiteral("</b></p>") + paragraph(kFieldviewDescription) +
         paragraph(kFieldviewLicence);
}

void ShowAboutDialog(QWidget* parent) {
  QMessageBox::about(parent, QObject::tr("About fieldview"), AboutText());
}
