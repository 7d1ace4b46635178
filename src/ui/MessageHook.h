// How the desktop application shows a message with an OK button. The application shows a modal
// message box; tests put in a hook that records the text and returns at once.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace mirovel::ui {

// Shows strText to the user over parent and returns once it is dismissed.
using MessageHook = std::function<void(QWidget* parent, const QString& strText)>;

// The modal message box of the application ("Mirovel" caption, OK button).
void ShowMessageBox(QWidget* parent, const QString& strText);

// The hook itself when set, the modal message box otherwise.
inline void ShowMessage(const MessageHook& hook, QWidget* parent, const QString& strText) {
    if (hook)
        hook(parent, strText);
    else
        ShowMessageBox(parent, strText);
}

}  // namespace mirovel::ui
