/*
 * Reports on stderr by explicit length, since a string_view need not be null-terminated, then
 * aborts.
 */
#include "scene/programmer_error.h"

#include <cstdio>
#include <cstdlib>

namespace velquo::scene {

void programmerError(std::string_view what) {
    std::fprintf(stderr, "velquo: programmer error: %.*s\n", static_cast<int>(what.size()),
                 what.data());
    std::abort();
}

}  // namespace velquo::scene
