// The text in which a QBI module's ISP state is kept by the board's
// device-state store, so that the next process finds the registers as this
// one left them.
#pragma once

#include <string>

#include "virtual/modules/QbiIsp.h"

namespace ox::virt {

std::string EncodeQbiState(const QbiIspState& state);
// False, with the reason, for a text this version did not write or one
// that holds a value the ISP never keeps.
bool DecodeQbiState(const std::string& text, QbiIspState& state, std::string& reason);

}  // namespace ox::virt
