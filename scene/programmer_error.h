#pragma once

#include <string_view>

namespace velquo::scene {

// A mistake in the program itself, such as a control name the layout does not hold: says
// what it was and ends the program, in every build. Nothing the player does can cause one.
[[noreturn]] void programmerError(std::string_view what);

}  // namespace velquo::scene
