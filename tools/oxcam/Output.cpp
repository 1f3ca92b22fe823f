/*
 * Holds the state behind the output functions: the stream for data, the --json flag, and the
 * user's library log level, which QuietLibrary restores.
 */
#include "Output.h"

#include <orvanesdk/OxApi.h>
#include <unistd.h>

#include <cstdarg>

namespace oxcam {
namespace {
bool jsonOutput = false;
std::FILE* dataStream = nullptr;
OX_LOG_LEVEL libraryLogLevel = OX_LOG_LEVEL_WARN;
}  // namespace

void ReserveStandardOutputForData() {
  // Flushed first, so text already buffered reaches the real standard output before descriptor 1
  // moves to standard error.
  std::fflush(stdout);
  const int data = dup(STDOUT_FILENO);
  std::FILE* stream = data >= 0 ? fdopen(data, "w") : nullptr;
  // Without a second descriptor everything stays on standard output.
  if (!stream || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) return;
  dataStream = stream;
}

std::FILE* DataStream() {
  // Falls back to standard output itself when the reservation never ran or failed.
  return dataStream ? dataStream : stdout;
}

void Print(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(DataStream(), format, arguments);
  va_end(arguments);
}

void PrintOn(std::FILE* stream, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stream, format, arguments);
  va_end(arguments);
}

void SetLibraryLogLevel(OX_LOG_LEVEL level) {
  libraryLogLevel = level;
  OxSetLogLevel(level);
}

QuietLibrary::QuietLibrary() {
  OxSetLogLevel(OX_LOG_LEVEL_OFF);
}
QuietLibrary::~QuietLibrary() {
  // Goes back to the level set last by SetLibraryLogLevel, or WARN if it was never called.
  OxSetLogLevel(libraryLogLevel);
}

bool JsonOutput() {
  return jsonOutput;
}
void SetJsonOutput(bool enabled) {
  jsonOutput = enabled;
}

}  // namespace oxcam
