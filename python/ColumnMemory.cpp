#include "ColumnMemory.h"

#include <pthread.h>
#include <pybind11/pybind11.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "MappingPool.h"

namespace {

// numpy's memory handler as its C interface declares it (version 1 of the
// layout, which numpy keeps as it adds versions).
struct NumpyAllocator {
  void* ctx;
  void* (*malloc)(void* ctx, std::size_t size);
  void* (*calloc)(void* ctx, std::size_t nelem, std::size_t elsize);
  void* (*realloc)(void* ctx, void* ptr, std::size_t newSize);
  void (*free)(void* ctx, void* ptr, std::size_t size);
};
struct NumpyMemHandler {
  char name[127];
  uint8_t version;
  NumpyAllocator allocator;
};

// The entries of numpy's table of C functions (_ARRAY_API of its multiarray
// module) used here, looked up as pybind11 looks up its own, so that the module does
// not depend on the headers or the binary interface of one numpy: the version
// of that interface, and PyDataMem_SetHandler, which it has from version 15
// (numpy 1.22) on.
constexpr std::size_t kFeatureVersionEntry = 211;
constexpr std::size_t kSetHandlerEntry = 304;
constexpr unsigned kHandlersFromVersion = 0x0f;
using SetHandlerFunction = PyObject* (*)(PyObject*);
// Found once, when the module is imported; null when numpy has no handlers.
SetHandlerFunction setHandler = nullptr;

// Every block begins with this header, so that free and realloc know what the
// block is whatever size numpy passes them. The data follows it, aligned as
// numpy's own allocator aligns it or better.
struct BlockHeader {
  std::size_t mapped;  // bytes of the pool's block from the start of the header; 0: from malloc
  std::size_t usable;  // bytes of data after the header
};
constexpr std::size_t kHeaderBytes = 64;
static_assert(sizeof(BlockHeader) <= kHeaderBytes);

// Below this a column takes a few small pages from malloc, which may have them
// ready; from it on the column is a block of the pool.
constexpr std::size_t kMappedFrom = std::size_t{1} << 20;

// The blocks of freed columns, kept for the next call's columns: those are
// filled in memory this process has touched already instead of in fresh
// pages, which cost more than the decoding itself (several times more on a
// virtual machine that hands freed memory back to its host). A block is kept
// for up to 30 s, long enough for the next call of a loop or of someone who
// looks at one result before asking for the next, and at most an eighth of
// the memory is kept (1 GiB on a large machine: the columns of 25 M samples).
// Fresh blocks are in small pages: a freed column's memory is filled again
// from the pool, so huge pages would gain little back to back, and after an
// idle pause a fresh huge page costs several times more at its first touch
// than the small pages it holds.
// Never destroyed: numpy may free a column at any time up to the process's
// end, after this module's static objects are gone.
MappingPool& Pool() {
  static MappingPool& pool = *[] {
    const auto physical = static_cast<std::size_t>(::sysconf(_SC_PHYS_PAGES)) *
                          static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    MappingPool::Limits limits;
    limits.keptBytes = std::min(std::size_t{1} << 30, physical / 8);
    limits.keptFor = std::chrono::seconds(30);
    return new MappingPool(limits);
  }();
  return pool;
}

void* DataOf(void* block) { return static_cast<std::byte*>(block) + kHeaderBytes; }
BlockHeader* HeaderOf(void* data) {
  return reinterpret_cast<BlockHeader*>(static_cast<std::byte*>(data) - kHeaderBytes);
}

void* Allocate(std::size_t size, bool zeroed) {
  const std::size_t bytes = kHeaderBytes + size;
  if (bytes < size) return nullptr;
  void* block = nullptr;
  std::size_t mapped = 0;
  if (size >= kMappedFrom) {
    const MappingPool::Block taken = Pool().Take(bytes);
    block = taken.address;
    mapped = taken.bytes;
    // A fresh block reads as zeros; one kept from an earlier column does not.
    if (block && zeroed && !taken.fresh) std::memset(block, 0, bytes);
  } else {
    block = zeroed ? std::calloc(1, bytes) : std::malloc(bytes);
  }
  if (!block) return nullptr;
  *static_cast<BlockHeader*>(block) = {mapped, size};
  return DataOf(block);
}

void Release(void* data) {
  if (!data) return;
  BlockHeader* header = HeaderOf(data);
  if (header->mapped) {
    Pool().Give(header, header->mapped);
  } else {
    std::free(header);
  }
}

void* ColumnMalloc(void*, std::size_t size) { return Allocate(size, false); }

void* ColumnCalloc(void*, std::size_t count, std::size_t each) {
  std::size_t size = 0;
  if (__builtin_mul_overflow(count, each, &size)) return nullptr;
  return Allocate(size, true);
}

void* ColumnRealloc(void*, void* data, std::size_t size) {
  if (!data) return Allocate(size, false);
  void* moved = Allocate(size, false);
  if (!moved) return nullptr;  // the old block stays, as realloc leaves it
  std::memcpy(moved, data, std::min(size, HeaderOf(data)->usable));
  Release(data);
  return moved;
}

void ColumnFree(void*, void* data, std::size_t) { Release(data); }

NumpyMemHandler columnHandler = {
    "korvane_columns", 1, {nullptr, ColumnMalloc, ColumnCalloc, ColumnRealloc, ColumnFree}};

// The capsule numpy keeps a reference to in every array the handler made; it
// lives as long as the interpreter.
PyObject* handlerCapsule = nullptr;

void PoolBeforeFork() { Pool().BeforeFork(); }
void PoolAfterForkInParent() { Pool().AfterForkInParent(); }
void PoolAfterForkInChild() { Pool().AfterForkInChild(); }

}  // namespace

void ImportColumnMemory() {
  namespace py = pybind11;
  // Once per process, however often the module is imported (a second
  // interpreter imports it again).
  // The pool is made here rather than at a column's first allocation, which
  // numpy asks for where a failure could not be raised.
  Pool();
  static const bool forkHandled =
      pthread_atfork(PoolBeforeFork, PoolAfterForkInParent, PoolAfterForkInChild) == 0;
  static_cast<void>(forkHandled);
  py::module_ multiarray;
  try {
    multiarray = py::module_::import("numpy._core.multiarray");  // numpy 2 on
  } catch (const py::error_already_set&) {
    multiarray = py::module_::import("numpy.core.multiarray");
  }
  const py::object table = multiarray.attr("_ARRAY_API");
  auto** entries = static_cast<void**>(PyCapsule_GetPointer(table.ptr(), nullptr));
  if (!entries) throw py::error_already_set();
  const auto featureVersion = reinterpret_cast<unsigned (*)()>(entries[kFeatureVersionEntry]);
  // An older numpy gives the columns its own memory.
  if (featureVersion() < kHandlersFromVersion) return;
  if (!handlerCapsule) {
    handlerCapsule = PyCapsule_New(&columnHandler, "mem_handler", nullptr);
    if (!handlerCapsule) throw py::error_already_set();
  }
  setHandler = reinterpret_cast<SetHandlerFunction>(entries[kSetHandlerEntry]);
}

ColumnMemoryScope::ColumnMemoryScope() {
  if (!setHandler) return;
  previous_ = setHandler(handlerCapsule);
  if (!previous_) throw pybind11::error_already_set();
}

ColumnMemoryScope::~ColumnMemoryScope() {
  if (!previous_) return;
  PyObject* ours = setHandler(static_cast<PyObject*>(previous_));
  Py_XDECREF(ours);
  Py_DECREF(static_cast<PyObject*>(previous_));
}
