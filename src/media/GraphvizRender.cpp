// Pictures of a media graph, drawn by Graphviz's dot.
#include <sys/wait.h>

#include <orvanesdk/OxMedia.h>

#include "log/OxLogger.h"
#include "platform/HostCommand.h"
#include "platform/ShellQuote.h"

namespace {
// The exit status a POSIX shell gives when it cannot find the command.
constexpr int kCommandNotFound = 127;
}  // namespace

int OxRenderGraphviz(const std::string& dot, const std::string& pngPath) {
  try {
    const ox::platform::CommandResult result =
        ox::platform::RunHostCommand("dot -Tpng -o " + ox::platform::ShellQuote(pngPath), dot);
    // When no process ran, waitStatus is never read.
    if (!result.started) {
      OX_ERROR("Cannot run Graphviz's dot");
      return -1;
    }
    // Only a normal exit with status 0 counts as success; every other outcome, including an
    // exception, returns -1.
    if (WIFEXITED(result.waitStatus) && WEXITSTATUS(result.waitStatus) == 0) return 0;
    if (WIFEXITED(result.waitStatus) && WEXITSTATUS(result.waitStatus) == kCommandNotFound) {
      OX_ERROR("Graphviz's dot is not installed (package graphviz)");
    } else {
      OX_ERROR("Graphviz's dot could not draw {}", pngPath);
    }
  } catch (const std::exception& error) {
    OX_ERROR("Cannot draw {}: {}", pngPath, error.what());
  }
  return -1;
}
