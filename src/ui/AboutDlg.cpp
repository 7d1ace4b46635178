#include "ui/AboutDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "ui/Icons.h"

namespace mirovel::ui {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Mirovel"));
    auto* icon = new QLabel(this);
    icon->setPixmap(ApplicationIcon().pixmap(32, 32));
    auto* version = new QLabel(QStringLiteral("Mirovel Version 1.1"), this);
    version->setObjectName(QStringLiteral("versionLabel"));
    auto* credit = new QLabel(QStringLiteral("Oligonucleotide probe design for DNA microarrays, by the Mirovel developers"), this);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* grid = new QGridLayout(this);
    grid->addWidget(icon, 0, 0, Qt::AlignTop | Qt::AlignLeft);
    grid->addWidget(version, 0, 1, Qt::AlignVCenter | Qt::AlignLeft);
    grid->addWidget(ok, 0, 2, Qt::AlignTop | Qt::AlignRight);
    grid->setRowMinimumHeight(1, 24);
    grid->addWidget(credit, 2, 0, 1, 3);
    grid->setColumnStretch(1, 1);
}

}  // namespace mirovel::ui
