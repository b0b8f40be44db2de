#pragma once

#include <cmath>
#include <random>

namespace velquo::game {

// Keeps a draw strictly below 1: a float drawn with std::generate_canonical can round up to
// 1.0 from an engine's largest values (not every standard library guards it), and 5 x 1.0
// would pick an ending picture that does not exist.
constexpr float belowOne(float u) {
    return u < 1.0f ? u : 0x1.fffffep-1f;
}

// A uniform float u with 0 <= u < 1.
template <class Engine>
float drawUnit(Engine& engine) {
    return belowOne(std::generate_canonical<float, 24>(engine));
}

}  // namespace velquo::game
