/*
 * Serves VIDIOC_QUERYCTRL, VIDIOC_G_CTRL and VIDIOC_S_CTRL from a fixed, id-sorted table of
 * controls, each of which says how it reaches a register of the module controller. Request looks
 * the control up, range-checks a set, then hands it to Get or Set. Get and Set turn the value into
 * register words and move them with ReadWord and WriteWord, one I2C transfer each to `address` on
 * the adapter's bus. Only the bootstrap-loader mode goes through the module object instead.
 * Nothing is cached between calls, so every get is a fresh bus read and every set a bus write.
 */
#include "virtual/media/ZepsDriverControls.h"

#include <linux/videodev2.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "virtual/i2c/I2cAdapterNode.h"
#include "virtual/i2c/I2cModule.h"

namespace ox::virt {

// How a control reaches the controller.
enum class Backing {
  Word,     // the register word as the value
  // Register addresses count bytes, so the low word of a Long sits at `reg + 2`.
  Long,     // a 32-bit value: high word at `reg`, low word after it
  Menu,     // index into `words`, the register words of the entries
  Trigger,  // 0x0380 + mode
  Bit,      // one bit (`mask`) of the register
  Bsl,      // the controller's bootstrap-loader line
};

// One row of the table: what Query reports, plus how Get and Set reach the register. `words` is
// read only for Menu; `mask` is read only for Word, Trigger and Bit.
struct ZepsDriverControls::Control {
  uint32_t id;
  const char* name;
  uint32_t type;
  int32_t minimum;
  int32_t maximum;
  int32_t defaultValue;
  Backing backing;
  uint16_t reg;
  std::vector<uint16_t> words;  // Menu
  uint16_t mask;                // Bit; the low byte for a Word whose high byte is unused
};

namespace {

using Control = ZepsDriverControls::Control;

constexpr uint32_t kInteger = V4L2_CTRL_TYPE_INTEGER;
constexpr uint32_t kBoolean = V4L2_CTRL_TYPE_BOOLEAN;
constexpr uint32_t kMenu = V4L2_CTRL_TYPE_MENU;
// V4L2_CID_USER_BASE is 0x980900, so the private ids run from 0x982900, matching the header's
// list.
constexpr uint32_t kPrivate = V4L2_CID_USER_BASE + 0x2000;
constexpr uint16_t kTriggerBase = 0x0380;

// Builds an integer control from 0 to `max` whose whole register word is its value. The default is
// only reported by Query; nothing here writes it to the controller.
Control Word(uint32_t id, const char* name, uint16_t reg, int32_t def, int32_t max = 0xFFFF) {
  return {id, name, kInteger, 0, max, def, Backing::Word, reg, {}, 0xFFFF};
}

// Sorted by id, as VIDIOC_QUERYCTRL walks them.
const std::vector<Control>& Controls() {
  // Built and sorted once, on the first call.
  static const std::vector<Control> controls = [] {
    std::vector<Control> list = {
        Word(V4L2_CID_BRIGHTNESS, "Brightness", 0x313E, 0x1000),
        Word(V4L2_CID_CONTRAST, "Contrast", 0x3144, 0x5000),
        Word(V4L2_CID_SATURATION, "Saturation", 0x314A, 0x1000),
        {V4L2_CID_AUTO_WHITE_BALANCE,
         "White Balance, Automatic",
         kBoolean,
         0,
         1,
         1,
         Backing::Menu,
         0x3136,
         {0x0007, 0x000F},
         0},
        Word(V4L2_CID_GAMMA, "Gamma", 0x3150, 0x2333),
        {V4L2_CID_EXPOSURE, "Exposure", kInteger, 1, 1000000, 33333, Backing::Long, 0x3118, {}, 0},
        {V4L2_CID_GAIN, "Gain", kInteger, 1, 255, 1, Backing::Word, 0x3124, {}, 0x00FF},
        {V4L2_CID_HFLIP, "Horizontal Flip", kBoolean, 0, 1, 0, Backing::Bit, 0x3162, {}, 0x0001},
        {V4L2_CID_VFLIP, "Vertical Flip", kBoolean, 0, 1, 0, Backing::Bit, 0x3162, {}, 0x0002},
        {V4L2_CID_POWER_LINE_FREQUENCY,
         "Power Line Frequency",
         kMenu,
         0,
         3,
         0,
         Backing::Menu,
         0x317C,
         {0x0000, 0x3201, 0x3C01, 0x000E},
         0},
        {V4L2_CID_WHITE_BALANCE_TEMPERATURE,
         "White Balance Temperature",
         kInteger,
         2300,
         15000,
         5000,
         Backing::Word,
         0x3138,
         {},
         0xFFFF},
        Word(V4L2_CID_SHARPNESS, "Sharpness", 0x315C, 0x2000),
        Word(V4L2_CID_BACKLIGHT_COMPENSATION, "Backlight Compensation", 0x3130, 0x0F00),
        {V4L2_CID_COLORFX,
         "Color Effects",
         kMenu,
         0,
         4,
         0,
         Backing::Menu,
         0x3164,
         {0x0000, 0x0003, 0x0006, 0x0007, 0x000F},
         0},
        {kPrivate + 0, "BSL Mode", kInteger, 0, 255, 0, Backing::Bsl, 0, {}, 0},
        {kPrivate + 1, "Max FPS", kInteger, 0, 255, 0, Backing::Word, 0x310A, {}, 0x00FF},
        Word(kPrivate + 2, "Denoise", 0x3156, 0x2000),
        {kPrivate + 3, "Exposure Minimum", kInteger, 1, 1000000, 1, Backing::Long, 0x310C, {}, 0},
        {kPrivate + 4,
         "Exposure Maximum",
         kInteger,
         1,
         1000000,
         33333,
         Backing::Long,
         0x3110,
         {},
         0},
        {kPrivate + 5, "Trigger Mode", kMenu, 0, 3, 0, Backing::Trigger, 0x317A, {}, 0x0003},
        {V4L2_CID_EXPOSURE_AUTO,
         "Auto Exposure",
         kMenu,
         0,
         2,
         1,
         Backing::Menu,
         0x3116,
         {0x0000, 0x000C, 0x0009},
         0},
        {V4L2_CID_PAN_ABSOLUTE,
         "Pan, Absolute",
         kInteger,
         0,
         0x0100,
         0,
         Backing::Word,
         0x316E,
         {},
         0xFFFF},
        {V4L2_CID_TILT_ABSOLUTE,
         "Tilt, Absolute",
         kInteger,
         0,
         0x0100,
         0,
         Backing::Word,
         0x3170,
         {},
         0xFFFF},
        {V4L2_CID_ZOOM_ABSOLUTE,
         "Zoom, Absolute",
         kInteger,
         0x0100,
         0x0800,
         0x0100,
         Backing::Word,
         0x3168,
         {},
         0xFFFF},
    };
    // Sorting lets the list above be written in any order, while Query's next-control walk still
    // sees ascending ids.
    std::sort(list.begin(), list.end(),
              [](const Control& a, const Control& b) { return a.id < b.id; });
    return list;
  }();
  return controls;
}

// Linear search for an exact id; an unknown id gives nullptr, which Request and Query turn into
// EINVAL.
const Control* Find(uint32_t id) {
  for (const Control& control : Controls()) {
    if (control.id == id) return &control;
  }
  return nullptr;
}

}  // namespace

ZepsDriverControls::ZepsDriverControls(std::shared_ptr<I2cAdapterNode> adapter, uint8_t address,
                                       std::shared_ptr<I2cModule> module)
    : adapter(std::move(adapter)), address(address), module(std::move(module)) {}

bool ZepsDriverControls::IsControlRequest(unsigned long request) {
  return request == VIDIOC_QUERYCTRL || request == VIDIOC_G_CTRL || request == VIDIOC_S_CTRL;
}

int ZepsDriverControls::Request(unsigned long request, void* argument) {
  if (request == VIDIOC_QUERYCTRL) return Query(argument);
  // Every request other than VIDIOC_QUERYCTRL and VIDIOC_G_CTRL takes this set path, so only
  // requests accepted by IsControlRequest belong here.
  auto& value = *static_cast<v4l2_control*>(argument);
  const Control* control = Find(value.id);
  if (!control) return -EINVAL;
  if (request == VIDIOC_G_CTRL) return Get(*control, value.value);
  // Booleans and menus outside their range are refused, while integers are clamped below. For
  // example, Gain set to 300 becomes 255 and writes 0x00FF, but Trigger Mode 4 gives ERANGE.
  if (control->type != kInteger &&
      (value.value < control->minimum || value.value > control->maximum))
    return -ERANGE;
  value.value = std::clamp(value.value, control->minimum, control->maximum);
  // The clamped value is also left in the caller's struct, so the caller sees what was applied.
  return Set(*control, value.value);
}

int ZepsDriverControls::Query(void* argument) {
  auto& query = *static_cast<v4l2_queryctrl*>(argument);
  // Both iteration flags are stripped before the id is used, but only NEXT_CTRL changes the
  // lookup; NEXT_COMPOUND alone still asks for the exact id.
  const uint32_t id = query.id & ~(V4L2_CTRL_FLAG_NEXT_CTRL | V4L2_CTRL_FLAG_NEXT_COMPOUND);
  const Control* found = nullptr;
  if (query.id & V4L2_CTRL_FLAG_NEXT_CTRL) {
    for (const Control& control : Controls()) {
      // The table is in ascending order, so the first larger id is the next control. For example,
      // NEXT_CTRL with id 0 yields the lowest id in the table.
      if (control.id > id) {
        found = &control;
        break;
      }
    }
  } else {
    found = Find(id);
  }
  if (!found) return -EINVAL;
  // Clearing the whole struct leaves flags and the reserved fields zero.
  std::memset(&query, 0, sizeof query);
  query.id = found->id;
  query.type = found->type;
  // At most size-1 bytes are copied, so the memset's zero still terminates a name that is cut
  // short.
  std::strncpy(reinterpret_cast<char*>(query.name), found->name, sizeof query.name - 1);
  query.minimum = found->minimum;
  query.maximum = found->maximum;
  query.step = 1;
  query.default_value = found->defaultValue;
  return 0;
}

int ZepsDriverControls::ReadWord(uint16_t reg, uint16_t& word) {
  std::vector<I2cMessage> messages(2);
  // The register address goes out big-endian as a write, and the two-byte read that follows it
  // returns the word, also big-endian.
  messages[0].data = {static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg)};
  messages[1].read = true;
  messages[1].data.resize(2);
  const int error = adapter->Bus().Transfer(address, messages);
  // Transfer's nonzero result is negated into the negative errno that Request returns.
  if (error != 0) return -error;
  word = static_cast<uint16_t>(messages[1].data[0] << 8 | messages[1].data[1]);
  return 0;
}

int ZepsDriverControls::WriteWord(uint16_t reg, uint16_t word) {
  std::vector<I2cMessage> messages(1);
  // A single write carries the address and then the value, both high byte first.
  messages[0].data = {static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg),
                      static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)};
  const int error = adapter->Bus().Transfer(address, messages);
  return error != 0 ? -error : 0;
}

int ZepsDriverControls::Get(const Control& control, int32_t& value) {
  uint16_t word = 0;
  switch (control.backing) {
    case Backing::Bsl: {
      uint8_t mode = 0;
      if (const int result = module->BslMode(mode)) return result;
      value = mode;
      return 0;
    }
    // Both halves are read before anything is assigned, so a failed second read leaves `value`
    // untouched. For example, 0x000F then 0x4240 give 1000000.
    case Backing::Long: {
      uint16_t low = 0;
      if (const int result = ReadWord(control.reg, word)) return result;
      if (const int result = ReadWord(control.reg + 2, low)) return result;
      value = static_cast<int32_t>(static_cast<uint32_t>(word) << 16 | low);
      return 0;
    }
    default: break;
  }
  if (const int result = ReadWord(control.reg, word)) return result;
  switch (control.backing) {
    // For Gain the mask 0x00FF drops the high byte; Word() controls keep all 16 bits.
    case Backing::Word: value = word & control.mask; return 0;
    // For Trigger Mode, a register word of 0x0382 reads back as 2 through mask 0x0003.
    case Backing::Trigger: value = word & control.mask; return 0;
    case Backing::Bit: value = (word & control.mask) != 0 ? 1 : 0; return 0;
    case Backing::Menu: {
      // The index of the word is the value. For example, Power Line Frequency reading 0x3C01 gives
      // 2, and for Auto White Balance 0x000F gives 1.
      const auto entry = std::find(control.words.begin(), control.words.end(), word);
      // A word the driver never writes: the controller was set behind its back.
      if (entry == control.words.end()) return -EIO;
      value = static_cast<int32_t>(entry - control.words.begin());
      return 0;
    }
    default: return -EIO;
  }
}

int ZepsDriverControls::Set(const Control& control, int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  switch (control.backing) {
    case Backing::Bsl: return module->SetBslMode(static_cast<uint8_t>(value));
    case Backing::Word: return WriteWord(control.reg, static_cast<uint16_t>(bits & control.mask));
    case Backing::Long:
      // The high word is written first. If the low write then fails, the high word has already
      // changed.
      if (const int result = WriteWord(control.reg, static_cast<uint16_t>(bits >> 16)))
        return result;
      return WriteWord(control.reg + 2, static_cast<uint16_t>(bits & 0xFFFF));
    // The index is in range here because Request refuses menu and boolean values outside their
    // bounds before calling Set.
    case Backing::Menu: return WriteWord(control.reg, control.words[static_cast<size_t>(value)]);
    case Backing::Trigger:
      // For example, mode 2 writes 0x0382.
      return WriteWord(control.reg, static_cast<uint16_t>(kTriggerBase + value));
    // Read-modify-write keeps the other bits, which matters because both flips share register
    // 0x3162.
    case Backing::Bit: {
      uint16_t word = 0;
      if (const int result = ReadWord(control.reg, word)) return result;
      word = static_cast<uint16_t>(value ? word | control.mask : word & ~control.mask);
      return WriteWord(control.reg, word);
    }
  }
  return -EIO;
}

}  // namespace ox::virt
