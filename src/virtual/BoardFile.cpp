/*
 * Turns a board file's YAML text into a BoardDescription, and stops at the first mistake with a
 * message that names the key's path. ParseBoardText first checks the text's alias expansion
 * against a budget and loads it. It then hands each top-level section to a reader: board,
 * uvc-cameras, i2c-buses, media-devices, paths, remove and faults. Each reader wraps its node in
 * YamlFields, takes keys by name, checks ranges and combinations, and calls Finish once its keys
 * are taken. Mistakes travel as BoardFileError exceptions, which ParseBoardText turns into the
 * error string; cameras that leave out formats or controls get defaults built here.
 */
#include "virtual/BoardFile.h"

#include <libusb.h>

#include <set>

#include "virtual/StandardControls.h"
#include "virtual/YamlExpansion.h"
#include "virtual/YamlFields.h"
#include "virtual/i2c/I2cBoardKeys.h"
#include "virtual/media/MediaBoardKeys.h"
#include "virtual/media/MediaNames.h"
#include "virtual/modules/ModuleBoardKeys.h"

namespace ox::virt {
namespace {

// Vendor ID a camera gets when its entry has no vendor-id key.
constexpr uint16_t kGenericVendor = 0x1e45;

// Far above any board a person writes (the built-in one has about 700
// nodes); a board that expands beyond is refused before it is walked.
constexpr YamlBudget kBoardBudget{100000, size_t{8} << 20};

// What the UVC descriptors of one streaming interface can list: their
// indices and counts are single bytes.
constexpr size_t kUvcDescriptorMost = 255;
// Product ID a camera gets when its entry has no product-id key.
constexpr uint16_t kGenericProduct = 0x8022;

// Path of one sequence item for error messages: Indexed("uvc-cameras", 2) gives "uvc-cameras[2]".
std::string Indexed(const std::string& where, size_t index) {
  return where + "[" + std::to_string(index) + "]";
}

std::string AbsolutePath(const YAML::Node& node, const std::string& where) {
  const std::string path = Text(node, where);
  // The empty test comes first and short-circuits, so front() is never read on an empty string; an
  // empty value is refused like a relative one.
  if (path.empty() || path.front() != '/')
    throw BoardFileError(node, where, "'" + path + "' is not an absolute path");
  return path;
}

// Every item must be text, and all items report their errors under the same `where`, with no
// index.
std::vector<std::string> TextList(const YAML::Node& node, const std::string& where) {
  std::vector<std::string> texts;
  for (const YAML::Node& item : Sequence(node, where)) texts.push_back(Text(item, where));
  return texts;
}

// Maps a speed name to libusb's speed constant. Matching is exact and case-sensitive, so "High" is
// refused with the list of accepted names.
int Speed(const YAML::Node& node, const std::string& where) {
  static const std::pair<const char*, int> kSpeeds[] = {{"low", LIBUSB_SPEED_LOW},
                                                        {"full", LIBUSB_SPEED_FULL},
                                                        {"high", LIBUSB_SPEED_HIGH},
                                                        {"super", LIBUSB_SPEED_SUPER},
                                                        {"super-plus", LIBUSB_SPEED_SUPER_PLUS}};
  const std::string text = Text(node, where);
  for (const auto& [name, speed] : kSpeeds) {
    if (text == name) return speed;
  }
  throw BoardFileError(node, where,
                       "unknown speed '" + text + "' (low, full, high, super, super-plus)");
}

// Fills only the keys present, so any field the file leaves out keeps the value `board` already
// held.
void ReadBoard(const YAML::Node& node, BoardDescription& board) {
  YamlFields fields(node, "board");
  if (fields.Has("compatible"))
    board.compatible = TextList(fields.Take("compatible"), fields.Path("compatible"));
  if (fields.Has("kernel-release")) {
    board.kernelRelease = Text(fields.Take("kernel-release"), fields.Path("kernel-release"));
  }
  if (fields.Has("media-family")) {
    const YAML::Node family = fields.Take("media-family");
    board.mediaFamily = Text(family, fields.Path("media-family"));
    static const char* const kFamilies[] = {"none", "ti", "nxp", "jetson", "ipu6", "rpi"};
    // The name is stored in board.mediaFamily before this check, so an unknown family throws with
    // the field already assigned.
    if (std::find(std::begin(kFamilies), std::end(kFamilies), board.mediaFamily) ==
        std::end(kFamilies)) {
      throw BoardFileError(
          family, fields.Path("media-family"),
          "unknown media family '" + board.mediaFamily + "' (none, ti, nxp, jetson, ipu6, rpi)");
    }
  }
  if (fields.Has("usb-controller")) {
    const YAML::Node controller = fields.Take("usb-controller");
    board.usbController = Text(controller, fields.Path("usb-controller"));
    // rfind with position 0 can only match at the start, which makes this a prefix test:
    // "/devices/pci0000:00/..." passes and "/sys/devices/..." does not.
    if (board.usbController.rfind("/devices/", 0) != 0) {
      throw BoardFileError(controller, fields.Path("usb-controller"),
                           "expected a sysfs device path such as /devices/pci0000:00/0000:00:14.0");
    }
  }
  fields.Finish();
}

// Every key is optional, and a missing one leaves UsbPlacement's default in place.
UsbPlacement ReadUsb(const YAML::Node& node, const std::string& where) {
  YamlFields fields(node, where);
  UsbPlacement usb;
  if (fields.Has("bus"))
    usb.bus = static_cast<uint8_t>(Integer(fields.Take("bus"), fields.Path("bus"), 1, 127));
  if (fields.Has("ports")) {
    const std::vector<YAML::Node> ports = Sequence(fields.Take("ports"), fields.Path("ports"));
    // A ports list that is given but empty is refused rather than treated as absent; otherwise the
    // chain holds 1 to 7 ports, each 1..255.
    if (ports.empty() || ports.size() > 7) {
      throw BoardFileError(node, fields.Path("ports"), "a port chain has 1 to 7 ports");
    }
    for (const YAML::Node& port : ports)
      usb.ports.push_back(static_cast<uint8_t>(Integer(port, fields.Path("ports"), 1, 255)));
  }
  if (fields.Has("speed")) usb.speed = Speed(fields.Take("speed"), fields.Path("speed"));
  fields.Finish();
  return usb;
}

FrameMode ReadFrame(const YAML::Node& node, const std::string& where) {
  YamlFields fields(node, where);
  FrameMode frame;
  const YAML::Node size = fields.Take("size", true);
  const std::string text = Text(size, fields.Path("size"));
  unsigned width = 0;
  unsigned height = 0;
  char extra = 0;
  // sscanf must fill exactly the two numbers. "1280x720" gives a count of 2, but "1280x720p" puts
  // 'p' into `extra` and gives 3, so it is refused. Zero, or anything above 65535 in either
  // dimension, is refused as well.
  if (std::sscanf(text.c_str(), "%ux%u%c", &width, &height, &extra) != 2 || width == 0 ||
      height == 0 || width > 65535 || height > 65535) {
    throw BoardFileError(size, fields.Path("size"),
                         "expected a size such as 1280x720, found '" + text + "'");
  }
  frame.width = width;
  frame.height = height;
  const std::string ratesWhere = fields.Path("fps");
  // The list may hold at most 255 rates, and FramePeriod turns each rate into one entry of
  // frame.intervals.
  for (const YAML::Node& rate : Sequence(fields.Take("fps", true), ratesWhere, kUvcDescriptorMost,
                                         "the 255 a UVC frame descriptor lists")) {
    frame.intervals.push_back(FramePeriod(rate, ratesWhere));
  }
  // An empty fps list passes the loop and is refused only here.
  if (frame.intervals.empty())
    throw BoardFileError(node, ratesWhere, "a frame size needs at least one frame rate");
  fields.Finish();
  return frame;
}

// The fourcc must name a format FindPixelFormat knows. The frames list must have 1 to 255 entries,
// each read by ReadFrame under an indexed path such as "formats[0].frames[1]".
StreamFormat ReadFormat(const YAML::Node& node, const std::string& where) {
  YamlFields fields(node, where);
  StreamFormat format;
  const YAML::Node fourcc = fields.Take("fourcc", true);
  const std::string code = Text(fourcc, fields.Path("fourcc"));
  format.info = FindPixelFormat(code);
  if (!format.info)
    throw BoardFileError(fourcc, fields.Path("fourcc"), "unknown pixel format '" + code + "'");
  format.code = FourccCode(code);
  const std::vector<YAML::Node> frames =
      Sequence(fields.Take("frames", true), fields.Path("frames"), kUvcDescriptorMost,
               "the 255 frame descriptors a UVC format has");
  for (size_t i = 0; i < frames.size(); ++i)
    format.frames.push_back(ReadFrame(frames[i], Indexed(fields.Path("frames"), i)));
  if (format.frames.empty())
    throw BoardFileError(node, fields.Path("frames"), "a format needs at least one frame size");
  fields.Finish();
  return format;
}

// Formats a camera gets when its entry has no formats key: YUYV and MJPG, each at 640x480 and
// 1280x720. Every frame has the single interval 1/30, which is 30 fps.
std::vector<StreamFormat> DefaultFormats() {
  std::vector<StreamFormat> formats;
  for (const char* code : {"YUYV", "MJPG"}) {
    StreamFormat format;
    format.info = FindPixelFormat(code);
    format.code = FourccCode(code);
    for (const auto& [width, height] : {std::pair{640u, 480u}, std::pair{1280u, 720u}}) {
      format.frames.push_back(FrameMode{width, height, {v4l2_fract{1, 30}}});
    }
    formats.push_back(format);
  }
  return formats;
}

// Runs after the file's overrides are laid over the standard definition. A board that lowers only
// the maximum below the standard default therefore fails here with "default is outside
// minimum..maximum".
void CheckRange(const YAML::Node& node, const std::string& where,
                const ControlDefinition& control) {
  if (control.minimum > control.maximum)
    throw BoardFileError(node, where, "minimum is above maximum");
  if (control.step < 1) throw BoardFileError(node, where, "step must be at least 1");
  const bool inRange =
      control.defaultValue >= control.minimum && control.defaultValue <= control.maximum;
  if (!inRange) throw BoardFileError(node, where, "default is outside minimum..maximum");
  // A menu control's default must also be one of the menu indices that remain after any menu
  // override.
  if (control.type == V4L2_CTRL_TYPE_MENU && !control.menu.count(control.defaultValue)) {
    throw BoardFileError(node, where, "default is not one of the menu entries");
  }
}

// Starts from the standard definition and overrides only the keys given. A null value, such as a
// control named with nothing after it, returns the standard definition without running CheckRange.
ControlDefinition ReadControl(const StandardControl& standard, const YAML::Node& node,
                              const std::string& where) {
  ControlDefinition control = standard.definition;
  if (node.IsNull()) return control;
  YamlFields fields(node, where);
  const auto number = [&](const char* key, int32_t& value) {
    if (fields.Has(key))
      value =
          static_cast<int32_t>(Integer(fields.Take(key), fields.Path(key), INT32_MIN, INT32_MAX));
  };
  // A boolean control never takes minimum or maximum here, and only an integer control takes step.
  // A key of the wrong kind is left untaken when Finish runs.
  if (control.type != V4L2_CTRL_TYPE_BOOLEAN) {
    number("minimum", control.minimum);
    number("maximum", control.maximum);
  }
  if (control.type == V4L2_CTRL_TYPE_INTEGER) number("step", control.step);
  number("default", control.defaultValue);
  // A menu list replaces the standard entries as a whole. Each index must be 0..31 and have a name
  // in the standard control's menuNames, and the name comes from there, not from the file. A
  // repeated index just assigns the same entry again.
  if (control.type == V4L2_CTRL_TYPE_MENU && fields.Has("menu")) {
    control.menu.clear();
    const std::string menuWhere = fields.Path("menu");
    for (const YAML::Node& entry : Sequence(fields.Take("menu"), menuWhere)) {
      const auto index = static_cast<int32_t>(Integer(entry, menuWhere, 0, 31));
      const auto name = standard.menuNames.find(index);
      if (name == standard.menuNames.end())
        throw BoardFileError(entry, menuWhere, "no menu entry " + std::to_string(index));
      control.menu[index] = name->second;
    }
  }
  if (fields.Has("access")) {
    const YAML::Node access = fields.Take("access");
    const std::string text = Text(access, fields.Path("access"));
    if (text != "read-write" && text != "read-only" && text != "write-only") {
      throw BoardFileError(access, fields.Path("access"),
                           "expected read-write, read-only or write-only");
    }
    // read-only clears writable, write-only clears readable, and read-write sets both.
    control.readable = text != "write-only";
    control.writable = text != "read-only";
  }
  fields.Finish();
  // Gives a boolean a message of its own for a default outside 0..1, before the general range
  // check in CheckRange.
  if (control.type == V4L2_CTRL_TYPE_BOOLEAN &&
      (control.defaultValue < 0 || control.defaultValue > 1)) {
    throw BoardFileError(node, where, "a boolean control's default is 0 or 1");
  }
  CheckRange(node, where, control);
  return control;
}

// A key that is present but null yields no controls at all, not the webcam defaults. Each name
// must be a standard control and appear once, and the error for an unknown name lists every known
// key.
std::vector<ControlDefinition> ReadControls(const YAML::Node& node, const std::string& where) {
  std::vector<ControlDefinition> controls;
  if (node.IsNull()) return controls;
  if (!node.IsMap()) throw BoardFileError(node, where, "expected a mapping of control names");
  std::set<std::string> named;
  for (const auto& entry : node) {
    const std::string key = Text(entry.first, where);
    // insert's second is false when this name was already seen in this mapping.
    if (!named.insert(key).second)
      throw BoardFileError(entry.first, where, "key '" + key + "' given twice");
    const StandardControl* standard = FindStandardControl(key);
    if (!standard) {
      std::string known;
      for (const StandardControl& control : StandardControls())
        known += (known.empty() ? "" : ", ") + control.key;
      throw BoardFileError(entry.first, where,
                           "unknown control '" + key + "' (known: " + known + ")");
    }
    controls.push_back(ReadControl(*standard, entry.second, where + "." + key));
  }
  return controls;
}

// Controls a camera gets when its entry has no controls key: each standard control flagged
// webcamDefault, with its standard definition.
std::vector<ControlDefinition> WebcamControls() {
  std::vector<ControlDefinition> controls;
  for (const StandardControl& control : StandardControls()) {
    if (control.webcamDefault) controls.push_back(control.definition);
  }
  return controls;
}

// nullopt when the key is absent, so an empty string given in the file stays distinct from a
// missing key.
std::optional<std::string> OptionalText(YamlFields& fields, const char* key) {
  if (!fields.Has(key)) return std::nullopt;
  return Text(fields.Take(key), fields.Path(key));
}

UvcCameraDescription ReadCamera(const YAML::Node& node, const std::string& where) {
  YamlFields fields(node, where);
  UvcCameraDescription camera;
  // YAML marks count lines from 0; the +1 stores the 1-based line of the camera's entry.
  camera.line = node.Mark().line + 1;
  camera.card = Text(fields.Take("card", true), fields.Path("card"));
  if (camera.card.empty())
    throw BoardFileError(node, fields.Path("card"), "the card name is empty");
  // Each ID must be 0..0xffff and is narrowed to uint16_t only after that check; a missing key
  // returns `fallback` unchanged.
  const auto id = [&](const char* key, uint16_t fallback) {
    return fields.Has(key)
               ? static_cast<uint16_t>(Integer(fields.Take(key), fields.Path(key), 0, 0xffff))
               : fallback;
  };
  camera.vendorId = id("vendor-id", kGenericVendor);
  camera.productId = id("product-id", kGenericProduct);
  // A camera with no bcd-device key gets 0x0100.
  camera.bcdDevice = id("bcd-device", 0x0100);
  camera.manufacturer = OptionalText(fields, "manufacturer");
  camera.serial = OptionalText(fields, "serial");
  camera.interfaceName = OptionalText(fields, "interface");
  if (fields.Has("usb")) camera.usb = ReadUsb(fields.Take("usb"), fields.Path("usb"));
  if (fields.Has("nodes")) {
    const std::vector<YAML::Node> nodes = Sequence(fields.Take("nodes"), fields.Path("nodes"));
    // A nodes list that is given must hold at least one capture node number, and each number is
    // 0..255.
    if (nodes.empty())
      throw BoardFileError(node, fields.Path("nodes"), "a camera has at least one capture node");
    for (const YAML::Node& number : nodes)
      camera.nodes.push_back(static_cast<int>(Integer(number, fields.Path("nodes"), 0, 255)));
  }
  if (fields.Has("metadata"))
    camera.metadata = Boolean(fields.Take("metadata"), fields.Path("metadata"));
  if (fields.Has("formats")) {
    const std::vector<YAML::Node> formats =
        Sequence(fields.Take("formats"), fields.Path("formats"), kUvcDescriptorMost,
                 "the 255 format descriptors of a UVC streaming interface");
    for (size_t i = 0; i < formats.size(); ++i)
      camera.formats.push_back(ReadFormat(formats[i], Indexed(fields.Path("formats"), i)));
    if (camera.formats.empty())
      throw BoardFileError(node, fields.Path("formats"), "a camera needs at least one format");
  } else {
    // With no formats key the camera gets DefaultFormats; a formats list that is given but empty
    // is refused above instead.
    camera.formats = DefaultFormats();
  }
  camera.controls = fields.Has("controls")
                        ? ReadControls(fields.Take("controls"), fields.Path("controls"))
                        : WebcamControls();
  if (fields.Has("module"))
    camera.module = ReadModuleSettings(fields.Take("module"), fields.Path("module"));
  fields.Finish();
  return camera;
}

// Each of directory, file, link and char-device bumps `kinds`. If two are given, the later one
// overwrites `type`, but the count of 2 throws before the entry is returned.
RawPath ReadPath(const YAML::Node& node, const std::string& where) {
  YamlFields fields(node, where);
  RawPath raw;
  raw.line = node.Mark().line + 1;
  raw.path = AbsolutePath(fields.Take("path", true), fields.Path("path"));
  int kinds = 0;
  if (fields.Has("directory")) {
    ++kinds;
    // "directory: false" is refused rather than read as "not a directory", because the entry would
    // then have no kind.
    if (!Boolean(fields.Take("directory"), fields.Path("directory"))) {
      throw BoardFileError(node, fields.Path("directory"),
                           "write 'directory: true' or leave it out");
    }
    raw.type = RawPath::EntryType::Directory;
  }
  if (fields.Has("file")) {
    ++kinds;
    raw.type = RawPath::EntryType::File;
    raw.text = Text(fields.Take("file"), fields.Path("file"));
  }
  if (fields.Has("link")) {
    ++kinds;
    raw.type = RawPath::EntryType::Link;
    raw.text = Text(fields.Take("link"), fields.Path("link"));
  }
  if (fields.Has("char-device")) {
    ++kinds;
    raw.type = RawPath::EntryType::CharDevice;
    const YAML::Node numbers = fields.Take("char-device");
    const std::string text = Text(numbers, fields.Path("char-device"));
    char extra = 0;
    // As with frame sizes, a trailing character makes sscanf return 3: "81:0" is accepted and
    // "81:0x" is refused.
    if (std::sscanf(text.c_str(), "%u:%u%c", &raw.major, &raw.minor, &extra) != 2) {
      throw BoardFileError(numbers, fields.Path("char-device"),
                           "expected major:minor, found '" + text + "'");
    }
  }
  if (kinds != 1)
    throw BoardFileError(node, where, "give exactly one of directory, file, link, char-device");
  // writable is checked only after the kind is known, so it is refused on directories, links and
  // character devices.
  if (fields.Has("writable")) {
    if (raw.type != RawPath::EntryType::File)
      throw BoardFileError(node, fields.Path("writable"), "only files are writable");
    raw.writable = Boolean(fields.Take("writable"), fields.Path("writable"));
  }
  fields.Finish();
  return raw;
}

// A list of paths, each alone (the fault's errno is EACCES) or as
// {path, errno}.
std::vector<FaultDescription::PathFault> PathFaults(const YAML::Node& node,
                                                    const std::string& where) {
  std::vector<FaultDescription::PathFault> faults;
  for (const YAML::Node& entry : Sequence(node, where)) {
    // A bare scalar is the short form and gets EACCES. A mapping must give path and may give errno
    // to replace EACCES.
    if (entry.IsScalar()) {
      faults.push_back({AbsolutePath(entry, where), EACCES});
      continue;
    }
    YamlFields fields(entry, where);
    FaultDescription::PathFault fault{AbsolutePath(fields.Take("path", true), fields.Path("path")),
                                      EACCES};
    if (fields.Has("errno")) fault.error = ErrorNumber(fields.Take("errno"), fields.Path("errno"));
    fields.Finish();
    faults.push_back(fault);
  }
  return faults;
}

// Each fault list is optional, and any list left out stays as `faults` already held it.
void ReadFaults(const YAML::Node& node, FaultDescription& faults) {
  YamlFields fields(node, "faults");
  if (fields.Has("unlistable"))
    faults.unlistable = PathFaults(fields.Take("unlistable"), fields.Path("unlistable"));
  if (fields.Has("unopenable"))
    faults.unopenable = PathFaults(fields.Take("unopenable"), fields.Path("unopenable"));
  if (fields.Has("vanished")) {
    const std::string where = fields.Path("vanished");
    for (const YAML::Node& entry : Sequence(fields.Take("vanished"), where))
      faults.vanished.push_back(AbsolutePath(entry, where));
  }
  // Each failing-ioctls entry names an absolute device path, a count of 1..1000000 and an errno.
  // It may also name a request, looked up in IoctlRequestNames; an unknown name throws with the
  // list of known names.
  if (fields.Has("failing-ioctls")) {
    const std::vector<YAML::Node> entries =
        Sequence(fields.Take("failing-ioctls"), fields.Path("failing-ioctls"));
    for (size_t i = 0; i < entries.size(); ++i) {
      YamlFields ioctls(entries[i], Indexed(fields.Path("failing-ioctls"), i));
      FaultDescription::Ioctls fault;
      fault.device = AbsolutePath(ioctls.Take("device", true), ioctls.Path("device"));
      fault.count =
          static_cast<int>(Integer(ioctls.Take("count", true), ioctls.Path("count"), 1, 1000000));
      fault.error = ErrorNumber(ioctls.Take("errno", true), ioctls.Path("errno"));
      if (ioctls.Has("request")) {
        const YAML::Node request = ioctls.Take("request");
        const auto code = ValueNamed(IoctlRequestNames(), Text(request, ioctls.Path("request")));
        if (!code)
          throw BoardFileError(request, ioctls.Path("request"),
                               "unknown request (" + NameList(IoctlRequestNames()) + ")");
        fault.request = *code;
      }
      // Each entry runs Finish before the next entry is read, so a stray key is reported under
      // that entry's indexed path.
      ioctls.Finish();
      faults.failingIoctls.push_back(fault);
    }
  }
  fields.Finish();
}

}  // namespace

// Fills `board` in place as sections are read. On false, `board` may hold whatever sections were
// read before the mistake.
bool ParseBoardText(const std::string& text, BoardDescription& board, std::string& error) {
  try {
    CheckYamlExpansion(text, kBoardBudget);
    const YAML::Node document = YAML::Load(text);
    // Empty text, or text holding only a null document, gets its own message instead of a key
    // error.
    if (!document.IsDefined() || document.IsNull()) {
      error = "the board file is empty";
      return false;
    }
    YamlFields fields(document, "");
    if (fields.Has("board")) ReadBoard(fields.Take("board"), board);
    if (fields.Has("uvc-cameras")) {
      // Sections pass literal paths such as "uvc-cameras", which Indexed extends to
      // "uvc-cameras[0]" and so on for each item.
      const std::vector<YAML::Node> cameras = Sequence(fields.Take("uvc-cameras"), "uvc-cameras");
      for (size_t i = 0; i < cameras.size(); ++i)
        board.cameras.push_back(ReadCamera(cameras[i], Indexed("uvc-cameras", i)));
    }
    if (fields.Has("i2c-buses"))
      board.i2cBuses = ReadI2cBuses(fields.Take("i2c-buses"), "i2c-buses");
    if (fields.Has("media-devices"))
      board.mediaDevices = ReadMediaDevices(fields.Take("media-devices"), "media-devices");
    if (fields.Has("paths")) {
      const std::vector<YAML::Node> paths = Sequence(fields.Take("paths"), "paths");
      for (size_t i = 0; i < paths.size(); ++i)
        board.paths.push_back(ReadPath(paths[i], Indexed("paths", i)));
    }
    if (fields.Has("remove")) {
      for (const YAML::Node& path : Sequence(fields.Take("remove"), "remove"))
        board.removals.push_back(AbsolutePath(path, "remove"));
    }
    if (fields.Has("faults")) ReadFaults(fields.Take("faults"), board.faults);
    fields.Finish();
    return true;
  } catch (const YAML::ParserException& exception) {
    error =
        "line " + std::to_string(exception.mark.line + 1) + ": YAML syntax error: " + exception.msg;
  } catch (const BoardFileError& exception) {
    error = exception.what();
  } catch (const YAML::Exception& exception) {
    error = exception.what();
  }
  return false;
}

}  // namespace ox::virt
