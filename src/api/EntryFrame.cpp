#include "api/EntryFrame.h"

namespace ox::api {

void ReportEscapedException(const char* entryPoint, const char* what) noexcept {
  try {
    OX_ERROR_PLAIN("{}: internal error: {}", entryPoint, what);
  } catch (...) {
    // The logger itself failed (no memory left): the result code still
    // tells the caller.
  }
}

}  // namespace ox::api
