#pragma once
// Sizing of the physics step's scratch buffers. A plain resize from a small size to a large one
// allocates exactly what is asked, so a count that swings between few and many (contacts as a
// volley lands) would allocate again at every new peak; these grow the capacity by doubling, so
// the buffers settle after a few steps.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace engine {

template <class T>
void ReserveScratch(std::vector<T>& buffer, std::size_t count)
{
    if (count > buffer.capacity()) buffer.reserve(std::max(count, buffer.capacity() * 2));
}

// `count` items, of unspecified value for those already there.
template <class T>
void ResizeScratch(std::vector<T>& buffer, std::size_t count)
{
    ReserveScratch(buffer, count);
    buffer.resize(count);
}

// `count` items, every one `value`.
template <class T>
void FillScratch(std::vector<T>& buffer, std::size_t count, const T& value)
{
    ReserveScratch(buffer, count);
    buffer.assign(count, value);
}

} // namespace engine
