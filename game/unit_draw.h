#pragma once

#include <cmath>
#include <random>

namespace velquo::game {

// A uniform float u with 0 <= u < 1. std::generate_canonical<float> may round up to 1.0
// from the engine's largest values, which would pick an ending picture that does not exist.
template <class Engine>
float drawUnit(Engine& engine) {
    float u = std::generate_canonical<float, 24>(engine);
    if (!(u < 1.0f)) u = std::nextafter(1.0f, 0.0f);
    return u;
}

}  // namespace velquo::game
