// A text field of a kernel structure (a driver or card name), filled as the
// kernel fills it: cut to fit, zero-padded.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace ox::virt {

template <size_t N>
void KernelText(uint8_t (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::snprintf(reinterpret_cast<char*>(field), N, "%s", text.c_str());
}

}  // namespace ox::virt
