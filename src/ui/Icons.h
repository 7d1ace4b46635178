// Toolbar and application icons, drawn in code (16 x 15 pixels for the toolbar).
#pragma once

#include <QIcon>

namespace mirovel::ui {

enum class ToolIcon { New, Open, Save, Cut, Copy, Paste, Print, About, Design, Parameters, Stop };

QIcon ToolbarIcon(ToolIcon which);
QIcon ApplicationIcon();

}  // namespace mirovel::ui
