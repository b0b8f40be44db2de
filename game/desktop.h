#pragma once

#include <cstdint>
#include <functional>

namespace velquo::game {

// What the game reads from the window around the form: its current client height and its
// handle. Each front end provides the one real window.
class Desktop {
  public:
    virtual ~Desktop() = default;

    // The client area's current height in twips; 0 while the window is minimised.
    virtual float scaleHeight() const = 0;
    virtual std::intptr_t windowHandle() const = 0;
};

// The game's request to the desktop's browser, with the arguments as the game gives them.
struct BrowserRequest {
    std::intptr_t owner;
    const char* verb;
    const char* address;
    const char* parameters;
    const char* directory;
    int showCommand;
};

// Hands a request to the desktop's browser and returns at once; the result is ignored. The
// front end gives the real one; a test gives one that records what was asked.
using OpenAddress = std::function<void(const BrowserRequest&)>;

inline constexpr int kShowNormal = 1;

}  // namespace velquo::game
