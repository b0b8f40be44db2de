#pragma once

#include <cstdint>

#include "runtime/clock.h"
#include "runtime/runtime.h"

namespace velquo::testing {

// Moves a manual clock to `t` ms, stopping at every due tick on the way so that `deliverOne`
// hands each tick over alone, at its due moment, as the real loop's timer does.
template <class DeliverOne>
void stepTo(const runtime::Runtime& rt, runtime::ManualClock& clock, std::int64_t t,
            DeliverOne deliverOne) {
    for (auto due = rt.nextDueUs(); due && *due <= t * 1000; due = rt.nextDueUs()) {
        clock.setUs(*due);
        deliverOne();
    }
    clock.set(t);
}

}  // namespace velquo::testing
