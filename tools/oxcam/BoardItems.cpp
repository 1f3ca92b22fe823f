// What the SDK detects of the board: its system on chip, kernel generation
// and capture media device.
#include <orvanesdk/OxMedia.h>

#include <string>

#include "BoardItems.h"

namespace oxcam {
namespace {

// Maps the SDK's platform code to the name shown; any code not listed shows as "other".
const char* PlatformName(int platform) {
  switch (platform) {
    case PLATFORM_IMX95: return "imx95";
    case PLATFORM_IMX93: return "imx93";
    case PLATFORM_IMX8MM: return "imx8mm";
    case PLATFORM_IMX8MP: return "imx8mp";
    case PLATFORM_IMX8MQ: return "imx8mq";
    case PLATFORM_RPI4: return "rpi4";
    case PLATFORM_RPI5: return "rpi5";
    default: return "other";
  }
}

// Any family code not listed shows as "none", the same text an unknown item shows.
const char* FamilyName(int family) {
  switch (family) {
    case MEDIA_FAMILY_TI: return "ti";
    case MEDIA_FAMILY_NXP: return "nxp";
    case MEDIA_FAMILY_JETSON: return "jetson";
    case MEDIA_FAMILY_IPU6: return "ipu6";
    case MEDIA_FAMILY_RPI: return "rpi";
    default: return "none";
  }
}

// A text item that is null in JSON when `known` is false.
Item MaybeItem(std::string label, std::string key, bool known, const std::string& text) {
  // When the value is unknown, the text shows "none" and JSON gets null, so `text` is not used.
  return Item{std::move(label),
              std::move(key),
              known ? text : "none",
              known ? Value{text} : Value{nullptr},
              {}};
}

}  // namespace

// An empty kernel string counts as unknown. The kernel_6_6_or_later item is a JSON boolean, shown
// as yes or no in text.
Item BoardItems() {
  const std::string kernel = GetKernelVersion();
  const bool from66 = IsKernel66OrLater();
  media_info media;
  // Only a zero return counts as a media device found; otherwise both media items show "none" and
  // are null in JSON, whatever media holds.
  const bool found = OxGetMediaDevice(media) == 0;
  return JsonObject("board",
                    {TextItem("Board", "platform", PlatformName(GetPlatform())),
                     MaybeItem("Kernel", "kernel", !kernel.empty(), kernel),
                     Item{"Kernel 6.6+", "kernel_6_6_or_later", from66 ? "yes" : "no", from66, {}},
                     MaybeItem("Media device", "media_device", found, media.path),
                     MaybeItem("Media family", "media_family", found, FamilyName(media.family))});
}

}  // namespace oxcam
