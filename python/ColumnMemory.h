#pragma once

// The memory of the columns samples() returns. A fresh array of several
// megabytes is otherwise faulted in 4 KiB at a time, and those faults cost
// more than decoding the samples into it: large columns are mapped on their
// own, aligned to the 2 MiB pages the kernel can give them instead. The
// arrays stay ordinary numpy arrays that own their data; numpy hands their
// memory back through the same allocator.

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
