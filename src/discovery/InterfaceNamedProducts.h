// USB product ids of bridges that name the camera in their interface string
// and whose serial number does not identify the module.
#pragma once

#include <cstdint>

inline bool IsInterfaceNamedProduct(uint16_t productId) {
  return productId == 0x00E1 || productId == 0x9708;
}
