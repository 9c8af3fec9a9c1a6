// Where the benchmarks find the content pack: the BROMMEL_DATA environment
// variable, else the pack its build target writes into <build>/data.
#pragma once

#include <string>

namespace brommel::bench {

// The content pack's directory, or empty when there is none.
std::string ContentDir();

}  // namespace brommel::bench
