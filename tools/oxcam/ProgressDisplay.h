// Progress of an upgrade as oxcam shows it.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

#include "Output.h"

namespace oxcam {

// Progress as a bar on a terminal, as plain percentages (or JSON lines)
// elsewhere.
class ProgressDisplay {
 public:
  ProgressDisplay() : terminal(!JsonOutput() && isatty(fileno(DataStream())) == 1) {}

  void operator()(int percentage) {
    if (JsonOutput()) {
      PrintOn(DataStream(), "{\"progress\": %d}\n", percentage);
    } else if (terminal) {
      constexpr int kWidth = 40;
      const int filled = percentage * kWidth / 100;
      PrintOn(DataStream(), "\r[%s%s] %3d%%", std::string(filled, '#').c_str(),
              std::string(kWidth - filled, '.').c_str(), percentage);
      if (percentage == 100) PrintOn(DataStream(), "\n");
    } else {
      PrintOn(DataStream(), "%d%%\n", percentage);
    }
    std::fflush(DataStream());
    last = percentage;
  }
  // Ends a bar that stopped short.
  ~ProgressDisplay() {
    if (terminal && last >= 0 && last < 100) PrintOn(DataStream(), "\n");
  }

 private:
  bool terminal;
  int last = -1;
};

}  // namespace oxcam
