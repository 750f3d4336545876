#include "ThreadTools.h"

#include <sched.h>

#include <thread>

int32_t AvailableCores() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (::sched_getaffinity(0, sizeof cpus, &cpus) == 0) {
    const int count = CPU_COUNT(&cpus);
    if (count > 0) return count;
  }
  // No mask to read: every core the system has.
  const unsigned all = std::thread::hardware_concurrency();
  return all > 0 ? static_cast<int32_t>(all) : 1;
}
