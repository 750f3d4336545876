#pragma once

#include <cstddef>
#include <new>
#include <utility>

// A mapping of at least `bytes` (in whole 2 MiB pages), starting on a 2 MiB
// boundary and marked for huge pages, so that the kernel faults it in 2 MiB
// at a time instead of 4 KiB. Its bytes read as zeros until written. The
// last page may hold up to 2 MiB past the data. Where the kernel has no huge
// page free it gives small ones; null when nothing can be mapped. Given back
// with UnmapHugePages and the same `bytes`.
void* MapHugePages(std::size_t bytes);
void UnmapHugePages(void* block, std::size_t bytes);

// An allocator for large arrays of plain records that are written before they
// are read: blocks of kHugePagesFrom bytes or more come from MapHugePages,
// smaller ones from the heap, and elements made without a value are left
// uninitialized (a vector's resize does not write them). A block is thus
// first touched by whoever fills it, on whatever thread, in 2 MiB steps.
inline constexpr std::size_t kHugePagesFrom = std::size_t{1} << 20;

template <class T>
class HugePageAllocator {
 public:
  using value_type = T;

  HugePageAllocator() = default;
  template <class U>
  HugePageAllocator(const HugePageAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kHugePagesFrom) return static_cast<T*>(::operator new(bytes));
    void* block = MapHugePages(bytes);
    if (!block) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* p, std::size_t n) noexcept {
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kHugePagesFrom) {
      ::operator delete(p);
    } else {
      UnmapHugePages(p, bytes);
    }
  }

  // Made without a value: left as they are; with one: as the standard allocator makes them.
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }

  template <class U>
  bool operator==(const HugePageAllocator<U>&) const noexcept {
    return true;
  }
};
