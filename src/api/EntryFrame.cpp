#include "api/EntryFrame.h"

namespace ox::api {

void ReportEscapedException(const char* entryPoint) noexcept {
  try {
    try {
      throw;
    } catch (const std::exception& error) {
      OX_ERROR_PLAIN("{}: internal error: {}", entryPoint, error.what());
    } catch (...) {
      OX_ERROR_PLAIN("{}: internal error: an exception of unknown type", entryPoint);
    }
  } catch (...) {
    // The logger itself failed (no memory left): the result code still
    // tells the caller.
  }
}

}  // namespace ox::api
