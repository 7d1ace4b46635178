// The engine's platform in the desktop application. A Design run calls it from worker threads:
// progress goes to the interface thread as a queued signal, messages are shown there one at a
// time, in the order the run raises them, while the calling thread waits for their dismissal.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <mutex>

#include "core/Platform.h"
#include "ui/MessageHook.h"

namespace mirovel::ui {

class CGuiPlatform : public QObject, public CPlatform {
    Q_OBJECT
public:
    explicit CGuiPlatform(QWidget* messageParent);

    void SetMessageHook(MessageHook hook) { messageHook = std::move(hook); }
    // Traces go to qDebug only when verbose (mirovel-gui --verbose); otherwise they are dropped.
    void SetVerbose(bool bOn) { bVerbose = bOn; }
    const MessageHook& GetMessageHook() const { return messageHook; }

    void MessageBox(const std::string& strText) override;
    void RefreshViews(int iCurrentGene) override;
    void Trace(const std::string& strText) override;

signals:
    // iCurrentGene changed; delivered on the interface thread in the order of the changes.
    void progressChanged(int iCurrentGene);

private:
    void ShowOnInterfaceThread(const QString& strText);

    QPointer<QWidget> messageParent;
    MessageHook messageHook;
    std::mutex messageMutex;
    bool bVerbose = false;  // one message at a time when several workers raise one
};

}  // namespace mirovel::ui
