#pragma once

namespace velquo::view {

// A box of whole pixels, from its left and top edges up to (not including) its right and
// bottom edges.
struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    // Grown by `by` pixels on every side (shrunk where `by` is negative).
    Box grown(int by) const { return {left - by, top - by, right + by, bottom + by}; }

    bool operator==(const Box&) const = default;
};

}  // namespace velquo::view
