#pragma once

#include <string>

namespace nimbrel::test {

// The build folder the running test or benchmark belongs to: the nearest folder
// at or above the program's own that holds CMakeCache.txt. Found when the program
// runs rather than compiled in, so that the same objects serve any clone.
const std::string& BinaryDir();
// The source tree that build folder was made from, as its CMakeCache.txt names it.
const std::string& SourceDir();

}
