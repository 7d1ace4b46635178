// The About box: application icon, version line, OK, credit line.
#pragma once

#include <QDialog>

namespace mirovel::ui {

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace mirovel::ui
