#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Gives the whole memory pages inside each of `spans` back to the system at
// once (a page then reads as zero until written again), on up to `threads`
// threads side by side, each taking its share of every span; tells whether it
// gave any back. For large arrays about to be freed: the kernel takes about
// a microsecond to take back each page, all on the thread that frees the
// array, so that freeing tens of MB on one thread takes many milliseconds.
bool ReleasePages(std::span<const std::span<std::byte>> spans, int32_t threads);
