// The native decimal reader: the C library's own strtold in the C locale.
#include "state/extended.h"

#include <locale.h>
#include <stdlib.h>

#include <string>

namespace brommel {

std::size_t ParseExtended(std::string_view Text, long double& Value) {
  static const locale_t C = newlocale(LC_ALL_MASK, "C", nullptr);
  const std::string text(Text);
  char* end = nullptr;
  Value = strtold_l(text.c_str(), &end, C);
  return static_cast<std::size_t>(end - text.c_str());
}

}  // namespace brommel
