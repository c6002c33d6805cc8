#pragma once

#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

// Room in `entries` for `count` entries, growing by doubling, so that inserting up to that
// many cannot fail; false when no memory is left.
template <typename T>
bool ReserveRoom(std::vector<T>& entries, size_t count)
{
    if (count <= entries.capacity())
        return true;
    try {
        entries.reserve(std::max(count, 2 * entries.capacity()));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}
