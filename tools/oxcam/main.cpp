// oxcam: list, inspect and control cameras through OrvaneSDK.
#include <cstdio>
#include <exception>

#include "Cli.h"
#include "Output.h"
#include "Run.h"

int main(int argc, char** argv) {
  oxcam::ReserveStandardOutputForData();
  try {
    return oxcam::Run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "oxcam: %s\n", error.what());
    return oxcam::kFailure;
  }
}
