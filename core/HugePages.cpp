#include "HugePages.h"

#include <sys/mman.h>

#include <cstdint>

namespace {

constexpr std::size_t kPageBytes = 4096;
constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

std::size_t RoundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

}  // namespace

// Mapped with room for the alignment, then the unaligned lead and the tail
// past the last whole huge page given back.
void* MapHugePages(std::size_t bytes) {
  const std::size_t wanted = RoundUp(bytes, kHugePageBytes);
  const std::size_t slack = kHugePageBytes - kPageBytes;
  if (wanted < bytes || wanted + slack < wanted) return nullptr;
  void* mapped =
      ::mmap(nullptr, wanted + slack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  auto* start = static_cast<std::byte*>(mapped);
  const auto address = reinterpret_cast<std::uintptr_t>(start);
  const std::size_t lead = RoundUp(address, kHugePageBytes) - address;
  std::byte* block = start + lead;
  if (lead > 0) ::munmap(start, lead);
  if (slack > lead) ::munmap(block + wanted, slack - lead);
  // Only a hint: without it the block is faulted in small pages.
  ::madvise(block, wanted, MADV_HUGEPAGE);
  return block;
}

void UnmapHugePages(void* block, std::size_t bytes) {
  if (block) ::munmap(block, RoundUp(bytes, kHugePageBytes));
}
