#pragma once

#include <memory>
#include <new>
#include <utility>

// The standard allocator, except that elements made without a value are left
// unwritten (a vector's resize or size constructor does not fill them): for
// large arrays of plain records that are written before they are read, so
// that their pages are first touched by whoever fills them, on whatever
// thread, instead of all by the thread that made the array.
template <class T>
struct UnwrittenAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UnwrittenAllocator<U>;
  };

  UnwrittenAllocator() = default;
  template <class U>
  UnwrittenAllocator(const UnwrittenAllocator<U>&) noexcept {}

  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
