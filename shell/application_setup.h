#pragma once

#include <QApplication>

namespace velquo::shell {

// What every window of the game shares: the classic 3-D push buttons of Qt's "Windows"
// style, whose palette also gives the system colours (window text, button face, button
// text), and the font substitutes. Windows come and go with the loads, so the program does
// not end when the last one closes but when no form is loaded.
void setUpApplication(QApplication& app);

}  // namespace velquo::shell
