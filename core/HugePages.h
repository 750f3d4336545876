#pragma once

#include <cstddef>

// A mapping of at least `bytes` (in whole 2 MiB pages), starting on a 2 MiB
// boundary and marked for huge pages, so that the kernel faults it in 2 MiB
// at a time instead of 4 KiB. Its bytes read as zeros until written. The
// last page may hold up to 2 MiB past the data. Where the kernel has no huge
// page free it gives small ones; null when nothing can be mapped. Given back
// with UnmapHugePages and the same `bytes`. (Where the system is a virtual
// machine that gives free memory back to its host, the first touch of huge
// pages freed some seconds before may cost several times what small pages
// cost: a gain for arrays that are made again and again, not for one-off ones.)
void* MapHugePages(std::size_t bytes);
void UnmapHugePages(void* block, std::size_t bytes);
