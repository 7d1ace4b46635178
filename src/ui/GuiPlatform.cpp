#include "ui/GuiPlatform.h"

#include <QDebug>
#include <QThread>

namespace mirovel::ui {

CGuiPlatform::CGuiPlatform(QWidget* parent) : QObject(parent), messageParent(parent) {}

void CGuiPlatform::ShowOnInterfaceThread(const QString& strText) {
    ShowMessage(messageHook, messageParent.data(), strText);
}

void CGuiPlatform::MessageBox(const std::string& strText) {
    const QString text = QString::fromStdString(strText);
    if (QThread::currentThread() == thread()) {
        ShowOnInterfaceThread(text);
        return;
    }
    // Queued behind the progress signals already sent, so the view is up to date when it shows.
    std::lock_guard<std::mutex> lock(messageMutex);
    QMetaObject::invokeMethod(this, [this, text] { ShowOnInterfaceThread(text); }, Qt::BlockingQueuedConnection);
}

void CGuiPlatform::RefreshViews(int iCurrentGene) { emit progressChanged(iCurrentGene); }

void CGuiPlatform::Trace(const std::string& strText) {
    if (!bVerbose) return;
    QString text = QString::fromStdString(strText);
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);  // qDebug ends the line itself
    qDebug().noquote() << text;
}

}  // namespace mirovel::ui
