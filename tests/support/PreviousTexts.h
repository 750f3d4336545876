#pragma once

// The 15-digit text of a double and the raw time text of a tick count exactly
// as the program wrote them before their writers were rebuilt: the reference
// of the tests that hold the writers to byte-identical output.

#include <cstdint>
#include <string>

namespace testsupport {

std::string PreviousDoubleText(double x);
std::string PreviousRawTimeText(int64_t ticks);

}  // namespace testsupport
