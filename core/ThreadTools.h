#pragma once

#include <cstdint>

// The number of processor cores this process may run on (its affinity mask,
// which `taskset` and container limits narrow); at least 1.
int32_t AvailableCores();
