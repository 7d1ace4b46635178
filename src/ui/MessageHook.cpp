/*
 * Shows a modal warning box captioned Mirovel with one OK button until dismissed.
 */
#include "ui/MessageHook.h"

#include <QMessageBox>

namespace mirovel::ui {

void ShowMessageBox(QWidget* parent, const QString& strText) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Mirovel"), strText, QMessageBox::Ok, parent);
    box.exec();
}

}  // namespace mirovel::ui
