#include "shell/font_warm_up.h"

#include <fontconfig/fontconfig.h>

namespace velquo::shell {

// FcInit is safe to call from any thread; whichever call comes first does the work, and Qt's
// own call later finds it done.
FontWarmUp::FontWarmUp() : thread_([] { FcInit(); }) {}

}  // namespace velquo::shell
