#include "Output.h"

namespace oxcam {
namespace {
bool jsonOutput = false;
}

bool JsonOutput() {
  return jsonOutput;
}
void SetJsonOutput(bool enabled) {
  jsonOutput = enabled;
}

}  // namespace oxcam
