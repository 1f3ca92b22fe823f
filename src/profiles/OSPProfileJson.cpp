/*
 * Builds the compact JSON document for a stored on-sensor profile. It writes fixed header strings,
 * the streaming format, then a UVCProfiles object and an ISPProfiles object, each an ordered list
 * of name/integer pairs written by WriteObject. UVCMembers decodes the same way for both families.
 * ISPMembers picks the decoding and the member order by family and then appends the eHDR members.
 * Every value is written as an int, and most fixed-point settings are written as tenths through
 * Scaled.
 */
#include "profiles/OSPProfileJson.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <utility>
#include <vector>

#include "camera/isp/FixedPoint.h"
#include "profiles/ProfileValues.h"

namespace ox::profiles {
namespace {

using Members = std::vector<std::pair<const char*, int>>;
using formats::SensorProfileFields;

constexpr int kTenths = 10;

int High(uint16_t word) {
  return word >> 8;
}

const char* PixelFormatName(uint8_t code, bool yuy2Naming) {
  // 0x50 is the one code with two names, and the caller's flag alone picks which. Any code other
  // than 0x50 or 0x01 gives NONE.
  if (code == 0x50) return yuy2Naming ? "YUY2" : "UYVY";
  return code == 0x01 ? "MJPG" : "NONE";
}

// The values of the UVC controls the settings stand for.
Members UVCMembers(const SensorProfileFields& r) {
  const int backlight = r.backlight / 16;
  const int brightness = High(r.brightness);
  // Each wrapped pair folds a raw range onto a signed control range. A contrast word of 0x3000
  // gives 3 + 5 = 8, and 0x8000 gives 8 - 11 = -3.
  const int contrast = r.contrast / 4096;
  const int sharpness = High(r.sharpness);
  const auto arcSeconds = [](uint16_t word) {
    // Turns a byte-scaled angle into arc-seconds around zero. A word of 128 gives (180 - 180) *
    // 3600 = 0. A word of 0 gives -648000 + 0.5, which trunc moves toward zero, giving -647999.
    return static_cast<int>(std::trunc((word * 360.0 / 256.0 - 180.0) * 3600.0 + 0.5));
  };
  // Gamma and Zoom are fixed-point words turned into whole numbers through integer thousandths and
  // hundredths. A gamma of 0x1000 gives (1000 - 399) / 100 = 6. A zoom of 0x0180 gives 100 + 128 *
  // 100 / 256 = 150.
  return {
      {"ExposureTime", r.exposureTime},
      {"ExposureGain", r.gain},
      {"ExposureMode", r.exposureMode == 12 ? 1 : 0},
      {"WhiteBalanceMode", r.whiteBalanceMode == 15 ? 1 : 0},
      {"WhiteBalanceTemperature", r.whiteBalanceTemperature},
      {"BacklightCompensation", backlight < 241 ? backlight + 240 : backlight - 3856},
      {"Brightness", brightness < 17 ? brightness + 16 : brightness - 240},
      {"Contrast", contrast < 6 ? contrast + 5 : contrast - 11},
      {"Saturation", High(r.saturation)},
      {"Gamma", ((r.gamma / 4096) * 1000 + ((r.gamma % 4096) * 1000) / 4096 - 399) / 100},
      {"Sharpness", sharpness < 33 ? sharpness + 32 : sharpness - 224},
      {"Zoom", (r.zoom / 256) * 100 + ((r.zoom % 256) * 100) / 256},
      {"Pan", arcSeconds(r.pan)},
      {"Tilt", arcSeconds(r.tilt)},
  };
}

int ExposureMode(uint8_t code) {
  // Any code other than 12 or 9, including 0, gives 0.
  return code == 12 ? 1 : code == 9 ? 2 : 0;
}

int SpecialEffect(uint8_t code) {
  // Only the low four bits choose the effect, so high bits in the stored byte are ignored.
  // Unlisted values give 0.
  switch (code & 0x0F) {
    case 3: return 1;
    case 6: return 2;
    case 7: return 3;
    case 15: return 4;
    default: return 0;
  }
}

int FlickMode(uint16_t word) {
  switch (word) {
    case 0x3201: return 1;
    case 0x3C01: return 2;
    case 0x000E: return 3;
    default: return 0;
  }
}

int TriggerMode(uint16_t word) {
  // 0x0380 to 0x0383 give 0 to 3. Any other word gives 0, which is the same result as 0x0380.
  return word >= 0x0380 && word <= 0x0383 ? word - 0x0380 : 0;
}

int A412Tenths(uint16_t word) {
  return Scaled(fixed::DecodeA412(word), kTenths);
}

int A88Tenths(uint16_t word) {
  return Scaled(SignedU88(word), kTenths);
}

// The controller's backlight word: B8.8 with 15 added; a high byte of 0x8F
// or above counts as negative.
int FamilySBacklight(uint16_t word) {
  const int high = High(word);
  // This is the value before scaling. A word of 0x1080 gives 16 - 15 + 128/256 = 1.5. A word of
  // 0x8F00 gives 143 - 15 - 256 = -128.
  return Scaled(high - 15 - (high >= 0x8F ? 256 : 0) + (word & 0xFF) / 256.0, kTenths);
}

int F412Tenths(uint16_t word, int offset) {
  return Scaled(fixed::DecodeF412(word, offset), kTenths);
}

Members EHDRMembers(const SensorProfileFields& r) {
  // eHDRMode is 1 only for the exact word 0x7FFF, and the ratios are truncated toward zero. The
  // weight is scaled by 25 rather than 10. The two exposure counts share one word, three bits
  // each, so 0x1A gives a minimum of 2 and a maximum of 3.
  return {
      {"eHDRMode", r.eHDRMode == 0x7FFF ? 1 : 0},
      {"eHDRRatioMin", static_cast<int>(std::trunc(SignedU88(r.eHDRRatioMin)))},
      {"eHDRRatioMax", static_cast<int>(std::trunc(SignedU88(r.eHDRRatioMax)))},
      {"eHDRAtmWeight", Scaled(fixed::DecodeA412(r.eHDRAtmWeight), 25)},
      {"eHDRAtmMax", A412Tenths(r.eHDRAtmMax)},
      {"eHDRExposureMinNumber", r.eHDRNumbers & 0x7},
      {"eHDRExposureMaxNumber", (r.eHDRNumbers >> 3) & 0x7},
  };
}

Members ISPMembers(const SensorProfileFields& r, OSPFamily family) {
  Members members = {
      {"ExposureTime", r.exposureTime},
      {"ExposureMinTime", r.exposureMinTime},
      {"ExposureMaxTime", r.exposureMaxTime},
      {"ExposureGain", r.gain},
      {"ExposureMode", ExposureMode(r.exposureMode)},
      {"WhiteBalanceMode", r.whiteBalanceMode == 15 ? 1 : 0},
      {"WhiteBalanceTemperature", r.whiteBalanceTemperature},
  };
  // tone and view are shared by both families but land in different places, so the two families
  // list them in different orders.
  const Members tone = {{"Saturation", A412Tenths(r.saturation)}, {"Gamma", A412Tenths(r.gamma)}};
  const Members view = {
      {"FlipMode", r.flip & 3},    {"SpecialEffectMode", SpecialEffect(r.specialEffect)},
      {"Zoom", A88Tenths(r.zoom)}, {"Pan", A88Tenths(r.pan)},
      {"Tilt", A88Tenths(r.tilt)}, {"FlickMode", FlickMode(r.flicker)},
      {"JpegQual", r.jpegQuality},
  };
  if (family == OSPFamily::S) {
    members.insert(members.end(), tone.begin(), tone.end());
    members.insert(members.end(), view.begin(), view.end());
    const Members controller = {
        {"BacklightCompensation", FamilySBacklight(r.backlight)},
        {"Brightness", F412Tenths(r.brightness, 1)},
        {"Contrast", F412Tenths(r.contrast, 5)},
        {"Denoise", F412Tenths(r.denoise, 2)},
        {"Sharpness", F412Tenths(r.sharpness, 2)},
        {"TriggerMode", TriggerMode(r.trigger)},
    };
    members.insert(members.end(), controller.begin(), controller.end());
  } else {
    const Members ap1302 = {
        {"BacklightCompensation", A88Tenths(r.backlight)},
        {"Brightness", A412Tenths(r.brightness)},
        {"Contrast", A412Tenths(r.contrast)},
    };
    members.insert(members.end(), ap1302.begin(), ap1302.end());
    members.insert(members.end(), tone.begin(), tone.end());
    members.insert(members.end(),
                   {{"Denoise", A412Tenths(r.denoise)}, {"Sharpness", A412Tenths(r.sharpness)}});
    members.insert(members.end(), view.begin(), view.end());
  }
  // The eHDR members come last for both families.
  const Members eHDR = EHDRMembers(r);
  members.insert(members.end(), eHDR.begin(), eHDR.end());
  return members;
}

void WriteObject(rapidjson::Writer<rapidjson::StringBuffer>& writer, const char* name,
                 const Members& members) {
  writer.Key(name);
  writer.StartObject();
  for (const auto& [key, value] : members) {
    writer.Key(key);
    writer.Int(value);
  }
  writer.EndObject();
}

}  // namespace

std::string OSPProfileJson(const SensorProfileFields& record, OSPFamily family, bool yuy2Naming) {
  rapidjson::StringBuffer text;
  rapidjson::Writer<rapidjson::StringBuffer> writer(text);
  writer.StartObject();
  // ProductName and GenerateDate are written empty, and ProfileVersion is written as a string, not
  // a number.
  for (const auto& [key, value] : {std::pair{"ProfileName", "OSPProfile"},
                                   {"ProductName", ""},
                                   {"GenerateDate", ""},
                                   {"ControlMode", "ISP"},
                                   {"ProfileVersion", "2"}}) {
    writer.Key(key);
    writer.String(value);
  }
  writer.Key("CameraProfile");
  writer.StartObject();
  writer.Key("Width");
  writer.Int(record.width);
  writer.Key("Height");
  writer.Int(record.height);
  writer.Key("Framerate");
  writer.Int(record.frameRate);
  writer.Key("PixelFormat");
  writer.String(PixelFormatName(record.pixelCode, yuy2Naming));
  writer.Key("Throughput");
  writer.Int(record.throughput);
  writer.EndObject();
  WriteObject(writer, "UVCProfiles", UVCMembers(record));
  WriteObject(writer, "ISPProfiles", ISPMembers(record, family));
  writer.EndObject();
  // GetString is copied into the returned std::string, so the buffer can go away when this
  // function returns.
  return text.GetString();
}

}  // namespace ox::profiles
