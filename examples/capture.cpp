// Captures frames from the first camera that offers a video mode and saves
// them as raw files.
//
//   capture [COUNT]
//
// Run it without a camera on the virtual board:
//   ORVANESDK_VIRTUAL_BOARD=default ./capture 5
#include <orvanesdk/OrvaneSDK.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 3;

  std::vector<std::string> cameras;
  if (OxDiscoverCameraDevices(cameras) == 0) {
    std::fprintf(stderr, "no camera found\n");
    return 1;
  }
  // Take the first video mode of the first camera that offers one.
  std::shared_ptr<OxCamera> camera;
  std::vector<OxFormat> formats;
  size_t index = 0;
  for (; index < cameras.size(); ++index) {
    camera = OxInitialCameraDevice(static_cast<int>(index));
    if (!camera || OxOpen(camera) != 0) continue;
    if (OxGetFormatList(camera, formats) == 0 && !formats.empty()) break;
    OxClose(camera);
  }
  if (index == cameras.size()) {
    std::fprintf(stderr, "no camera offers a video mode\n");
    return 1;
  }
  const OxFormat mode = formats.front();
  std::printf("%s: %ux%u at %u fps\n", cameras[index].c_str(), mode.width, mode.height,
              mode.framerate);

  if (OxSetFormat(camera, mode) != 0 || OxStartStreaming(camera) != 0) return 1;
  std::vector<uint8_t> frame(size_t{mode.width} * mode.height * 4);
  for (int saved = 0; saved < count;) {
    int size = 0;
    const int result = OxGetImage(camera, frame.data(), frame.size(), &size, 2000);
    if (result == OX_FRAME_TOO_SMALL) {  // size holds what the frame needs
      frame.resize(static_cast<size_t>(size));
      continue;
    }
    if (result == OX_FRAME_CORRUPTED) continue;  // dropped; wait for the next one
    if (result != OX_FRAME_OK) break;
    const std::string name = "frame-" + std::to_string(saved++) + ".raw";
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(frame.data()), size);
    std::printf("saved %s (%d bytes)\n", name.c_str(), size);
  }
  OxStopStreaming(camera);
  OxClose(camera);
  return 0;
}
