#pragma once

#include <cstdint>

namespace velquo::game {

// What the game needs from the desktop: the window's current client height and handle, and
// the browser request. The shell provides the real one; tests set the height and record
// the request.
class Desktop {
  public:
    virtual ~Desktop() = default;

    // The client area's current height in twips; 0 while the window is minimised.
    virtual float scaleHeight() const = 0;
    virtual std::intptr_t windowHandle() const = 0;
    // Hands an address to the desktop's browser and returns at once; the result is ignored.
    virtual void openAddress(std::intptr_t owner, const char* verb, const char* address,
                             const char* parameters, const char* directory, int showCommand) = 0;
};

inline constexpr int kShowNormal = 1;

}  // namespace velquo::game
