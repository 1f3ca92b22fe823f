// Lists the standard controls of the first camera that has them (a USB
// video-class camera), then sets its brightness.
//
//   controls [BRIGHTNESS]
//
// Run it without a camera on the virtual board:
//   ORVANESDK_VIRTUAL_BOARD=default ./controls 10
#include <orvanesdk/OrvaneSDK.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The first camera, opened, whose brightness has a range; null if none.
std::shared_ptr<OxCamera> OpenCameraWithControls(size_t count) {
  for (size_t index = 0; index < count; ++index) {
    std::shared_ptr<OxCamera> camera = OxInitialCameraDevice(static_cast<int>(index));
    if (!camera || OxOpen(camera) != 0) continue;
    long min, max, step, def;
    if (OxGetUVCImageProcessingRange(camera, OX_UVC_BRIGHTNESS, min, max, step, def) == 0) {
      return camera;
    }
    OxClose(camera);
  }
  return nullptr;
}

int main(int argc, char** argv) {
  std::vector<std::string> cameras;
  if (OxDiscoverCameraDevices(cameras) == 0) return 1;
  std::shared_ptr<OxCamera> camera = OpenCameraWithControls(cameras.size());
  if (!camera) {
    std::fprintf(stderr, "no camera with standard controls found\n");
    return 1;
  }

  const char* names[] = {"brightness", "contrast",  "hue",       "saturation", "sharpness", "gamma",
                         "color",      "white bal", "backlight", "gain",       "pan",       "tilt",
                         "roll",       "zoom",      "exposure",  "iris",       "focus"};
  for (int property = OX_UVC_BRIGHTNESS; property <= OX_UVC_FOCUS; ++property) {
    const auto id = static_cast<OX_UVC_IMAGE_PROPERTIES>(property);
    long min, max, step, def, value;
    int automatic;
    if (OxGetUVCImageProcessingRange(camera, id, min, max, step, def) != 0) continue;
    if (OxGetUVCImageProcessing(camera, id, value, automatic) != 0) continue;
    std::printf("%-11s %6ld  (%ld..%ld, step %ld, default %ld)%s\n", names[property], value, min,
                max, step, def, automatic ? " auto" : "");
  }

  if (argc > 1) {
    const long brightness = std::atol(argv[1]);
    if (OxSetUVCImageProcessing(camera, OX_UVC_BRIGHTNESS, brightness, 0) != 0) return 1;
    long value = 0;
    int automatic = 0;
    OxGetUVCImageProcessing(camera, OX_UVC_BRIGHTNESS, value, automatic);
    std::printf("brightness is now %ld\n", value);
  }
  OxClose(camera);
  return 0;
}
