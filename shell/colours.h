#pragma once

#include <QColor>
#include <QPalette>

#include "scene/colour.h"

namespace velquo::shell {

// A scene colour as Qt draws it: 0x00BBGGRR as it stands, or a system colour taken from the
// palette of the classic button style (window text, button face, button text).
QColor toQColor(scene::Colour colour, const QPalette& system);

}  // namespace velquo::shell
