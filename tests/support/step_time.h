#pragma once

#include <cstdint>

#include "runtime/clock.h"
#include "runtime/runtime.h"

namespace velquo::testing {

// Moves a manual clock to `t`, stopping at every due tick on the way so that `deliverOne`
// hands each tick over alone, at its due moment, as the real loop's timer does.
template <class DeliverOne>
void stepTo(const runtime::Runtime& rt, runtime::ManualClock& clock, std::int64_t t,
            DeliverOne deliverOne) {
    for (auto due = rt.nextDueMs(); due && *due <= t; due = rt.nextDueMs()) {
        clock.set(*due);
        deliverOne();
    }
    clock.set(t);
}

}  // namespace velquo::testing
