#pragma once

namespace velquo::decode {

// Calls `row(y)` for each row of a frame of `height` rows in the order a GIF file stores
// them, until `row` returns false; returns whether every row was taken. Interlaced frames
// arrive in four passes: every 8th row from 0, every 8th from 4, every 4th from 2, then every
// 2nd from 1.
template <class RowFn>
bool forEachStoredRow(int height, bool interlaced, RowFn&& row) {
    constexpr int kStart[] = {0, 4, 2, 1};
    constexpr int kStep[] = {8, 8, 4, 2};
    const int passes = interlaced ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const int step = interlaced ? kStep[pass] : 1;
        for (int y = interlaced ? kStart[pass] : 0; y < height; y += step) {
            if (!row(y))
                return false;
        }
    }
    return true;
}

}  // namespace velquo::decode
