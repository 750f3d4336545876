#pragma once

#include <cstdint>
#include <functional>

// The number of processor cores this process may run on (its affinity mask,
// which `taskset` and container limits narrow); at least 1.
int32_t AvailableCores();

// Runs task(i) for each 0 <= i < count at once: task(0) on the calling
// thread, the others on threads of their own. Every one is waited for before
// the first error raised is passed on.
void RunOnThreads(int32_t count, const std::function<void(int32_t)>& task);
