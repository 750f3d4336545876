#pragma once

// The memory of the columns samples() returns. A fresh array of several
// megabytes is faulted in a page at a time, and those faults cost more than
// decoding the samples into it: large columns are blocks of a pool that keeps
// the memory of freed columns for a while, so that the next call fills pages
// this process has touched already. The arrays stay ordinary numpy arrays
// that own their data; numpy hands their memory back through the same
// allocator, from any thread, at any time.

// Finds numpy's means of setting the allocator, at the module's import;
// raises a Python exception when numpy cannot be imported.
void ImportColumnMemory();

// While one lives (the interpreter lock held), numpy arrays created in this
// thread's context take their data from the column allocator.
class ColumnMemoryScope {
 public:
  ColumnMemoryScope();
  ~ColumnMemoryScope();
  ColumnMemoryScope(const ColumnMemoryScope&) = delete;
  ColumnMemoryScope& operator=(const ColumnMemoryScope&) = delete;

 private:
  void* previous_ = nullptr;  // numpy's handler before, restored at the end
};
