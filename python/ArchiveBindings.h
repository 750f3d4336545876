#pragma once

#include <pybind11/pybind11.h>

// Adds catalog and align to the native module.
void BindArchive(pybind11::module_& m);
