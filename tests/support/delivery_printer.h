#pragma once

#include <ostream>

#include "runtime/runtime.h"

namespace velquo::runtime {

// A failing test names what became of a press, where GoogleTest would print the enum's number.
inline void PrintTo(Delivery d, std::ostream* os) {
    *os << (d == Delivery::Delivered ? "Delivered" : "Dropped");
}

}  // namespace velquo::runtime
