// capture: stream a camera, report the frame rate and save frames.
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <regex>
#include <vector>

#include "Cli.h"
#include "DmabufFrame.h"
#include "FrameOutput.h"
#include "Items.h"
#include "Modes.h"
#include "Names.h"
#include "Output.h"

namespace oxcam {
namespace {

struct CaptureArguments {
  std::string camera;
  int mode = -1;  // an index of 'oxcam formats'; -1 to choose by the options below
  std::string format;
  std::string size;
  int fps = 0;
  int count = 1;
  std::string output;
  bool dmabuf = false;  // take each frame through its DMA-buf descriptor
};

struct ChosenMode {
  size_t index;  // in 'oxcam formats'
  OxFormat mode;
};

// The mode of the camera that the user named by its index, or the first one
// that matches everything the user asked for.
ChosenMode ChooseMode(const OpenCamera& camera, const CaptureArguments& arguments) {
  std::optional<OX_IMAGE_FORMAT> format;
  if (!arguments.format.empty()) {
    OX_IMAGE_FORMAT parsed = OX_IMAGE_FORMAT_NONE;
    if (!ParseImageFormat(arguments.format, parsed)) {
      throw CommandError{kFailure,
                         "unknown format " + arguments.format + " (" + ImageFormatChoices() + ")"};
    }
    format = parsed;
  }
  unsigned width = 0, height = 0;
  if (!arguments.size.empty()) {
    // Whole positive numbers only, nothing before or after them.
    static const std::regex kSize("([1-9][0-9]{0,5})x([1-9][0-9]{0,5})");
    std::smatch size;
    if (!std::regex_match(arguments.size, size, kSize)) {
      throw CommandError{kFailure,
                         "give the size as WIDTHxHEIGHT, such as 1920x1080, not " + arguments.size};
    }
    width = static_cast<unsigned>(std::stoul(size[1]));
    height = static_cast<unsigned>(std::stoul(size[2]));
  }

  const std::vector<OxFormat> modes = ListModes(camera);
  const std::string seeFormats = "see 'oxcam formats " + camera.path() + "'";
  if (arguments.mode >= 0) {
    if (static_cast<size_t>(arguments.mode) >= modes.size()) {
      throw CommandError{
          kNotFound, camera.path() + " has no video mode " + std::to_string(arguments.mode) + " (" +
                         std::to_string(modes.size()) + " modes; " + seeFormats + ")"};
    }
    const auto index = static_cast<size_t>(arguments.mode);
    return {index, modes[index]};
  }
  for (size_t index = 0; index < modes.size(); ++index) {
    const OxFormat& mode = modes[index];
    if (format && mode.format != *format) continue;
    if (width && (mode.width != width || mode.height != height)) continue;
    if (arguments.fps && mode.framerate != arguments.fps) continue;
    return {index, mode};
  }
  throw CommandError{kNotFound, camera.path() + " has no such video mode (" + seeFormats + ")"};
}

size_t RawFrameSize(const OxFormat& mode) {
  const size_t pixels = size_t{mode.width} * mode.height;
  switch (mode.format) {
    case OX_IMAGE_FORMAT_NV12: return pixels * 3 / 2;
    case OX_IMAGE_FORMAT_BGRA:
    case OX_IMAGE_FORMAT_BGRX: return pixels * 4;
    case OX_IMAGE_FORMAT_BGR:
    case OX_IMAGE_FORMAT_RGB: return pixels * 3;
    default: return pixels * 2;  // 16-bit formats; a first guess for MJPG
  }
}

// Frames that arrive over `span`, from the first to the last, come at this
// rate. The first frame may have waited for the pull, so one interval says
// little: it takes three frames or more.
std::optional<double> ReceivedRate(int frames, std::chrono::steady_clock::duration span) {
  constexpr int kFewestFrames = 3;
  const double seconds = std::chrono::duration<double>(span).count();
  if (frames < kFewestFrames || seconds <= 0) return std::nullopt;
  return (frames - 1) / seconds;
}

// Pulls one frame into `frame`, growing it when the camera says it is too small.
int PullFrame(const OpenCamera& camera, std::vector<uint8_t>& frame) {
  constexpr uint16_t kTimeoutMs = 3000;
  for (;;) {
    int size = 0;
    frame.resize(frame.capacity());
    const int result = OxGetImage(camera.handle(), frame.data(), frame.size(), &size, kTimeoutMs);
    if (result == OX_FRAME_TOO_SMALL) {
      frame.reserve(static_cast<size_t>(size));
      continue;
    }
    if (result == OX_FRAME_OK) frame.resize(static_cast<size_t>(size));
    return result;
  }
}

// What oxcam says when streaming does not start. The library logs its own
// reason; a node that another program streams from is common enough to name.
std::string CannotStream(const std::string& path) {
  std::string message = "cannot start streaming from " + path;
  if (OxCheckDeviceAccess(path) == EBUSY)
    message += ": device busy (another program streams from it)";
  return message;
}

struct Received {
  int frames = 0;
  int corrupted = 0;  // dropped
  std::optional<double> rate;
  std::string saveError;  // empty when every frame that was to be kept was
};

// Streams `mode` until `count` good frames have arrived, handing each to `output`.
Received Stream(const OpenCamera& camera, const OxFormat& mode, int count,
                const FrameOutput& output, bool dmabuf) {
  if (OxSetFormat(camera.handle(), mode) != 0 || OxStartStreaming(camera.handle()) != 0) {
    throw CommandError{kFailure, CannotStream(camera.path())};
  }
  std::vector<uint8_t> frame;
  frame.reserve(RawFrameSize(mode));
  Received received;
  std::chrono::steady_clock::time_point first, last;
  while (received.frames < count) {
    // A compressed frame's length is not known ahead: all of its buffer.
    const size_t dmabufFrameSize =
        mode.format == OX_IMAGE_FORMAT_MJPG ? SIZE_MAX : RawFrameSize(mode);
    const int result = dmabuf ? PullDmabufFrame(camera.handle(), dmabufFrameSize, frame)
                              : PullFrame(camera, frame);
    if (result == OX_FRAME_CORRUPTED) {
      ++received.corrupted;
      continue;
    }
    if (result != OX_FRAME_OK) {
      OxStopStreaming(camera.handle());
      throw CommandError{
          kFailure, "no frame from " + camera.path() + " (result " + std::to_string(result) + ")"};
    }
    last = std::chrono::steady_clock::now();
    if (received.frames == 0) first = last;
    if (received.saveError.empty()) {
      received.saveError = output.Take(static_cast<unsigned>(received.frames),
                                       received.frames + 1 == count, mode, frame);
    }
    ++received.frames;
  }
  OxStopStreaming(camera.handle());
  received.rate = ReceivedRate(received.frames, last - first);
  return received;
}

void WriteReport(const OpenCamera& camera, const ChosenMode& chosen, const Received& received,
                 const std::string& output) {
  JsonDocument json;
  WriteItems(
      *json,
      {JsonItem("path", camera.path()), JsonObject("mode", ModeItems(chosen.index, chosen.mode)),
       JsonItem("frames", long{received.frames}), JsonItem("corrupted", long{received.corrupted}),
       JsonItem("fps", received.rate ? Value(*received.rate) : Value(nullptr)),
       JsonItem("output", output.empty() ? Value(nullptr) : Value(output))});
}

void Capture(const CaptureArguments& arguments) {
  if (arguments.count < 0) {
    throw CommandError{kUsage,
                       "--count takes a number of frames, not " + std::to_string(arguments.count)};
  }
  if (arguments.count == 0) throw CommandError{kNothingToDo, "nothing to capture: --count 0"};
  std::string outputError;
  const auto output = FrameOutput::Parse(arguments.output, outputError);
  if (!output) throw CommandError{kUsage, outputError};
  if (output->toStandardOutput() && JsonOutput()) {
    throw CommandError{kUsage, "--output - and --json both take standard output; give one"};
  }
  // The text report; on standard error when the frames take standard output.
  std::FILE* report = output->toStandardOutput() ? stderr : DataStream();
  const OpenCamera camera(arguments.camera);
  const ChosenMode chosen = ChooseMode(camera, arguments);
  const OxFormat& mode = chosen.mode;
  if (!JsonOutput()) {
    PrintOn(report, "Capturing %d frame%s of %s %ux%u at %u fps from %s\n", arguments.count,
            arguments.count == 1 ? "" : "s", ImageFormatName(mode.format), mode.width, mode.height,
            mode.framerate, camera.path().c_str());
  }
  const Received received = Stream(camera, mode, arguments.count, *output, arguments.dmabuf);
  if (JsonOutput()) {
    WriteReport(camera, chosen, received, arguments.output);
  } else {
    PrintOn(report, "Received %d frame%s (%d corrupted dropped): ", received.frames,
            received.frames == 1 ? "" : "s", received.corrupted);
    if (received.rate) {
      PrintOn(report, "%.1f frames per second\n", *received.rate);
    } else {
      PrintOn(report, "too few frames to measure the rate\n");
    }
  }
  if (!received.saveError.empty()) throw CommandError{kFailure, received.saveError};
  const std::string summary = output->Summary();
  if (!summary.empty() && !JsonOutput()) PrintOn(report, "%s\n", summary.c_str());
}

}  // namespace

void AddCaptureCommand(CLI::App& app) {
  auto* capture =
      app.add_subcommand("capture", "Stream a camera, report the frame rate and save frames");
  auto arguments = std::make_shared<CaptureArguments>();
  capture->add_option("camera", arguments->camera, "List index (see 'oxcam list') or device path")
      ->required();
  auto* mode = capture->add_option("--mode", arguments->mode,
                                   "Video mode by its number in 'oxcam formats' (the # column)");
  mode->check(CLI::Validator(
      [](const std::string& text) {
        return text.rfind('-', 0) == 0
                   ? "takes a number from the # column of 'oxcam formats', not " + text
                   : std::string();
      },
      ""));
  mode->type_name("N");
  mode->excludes(capture->add_option("--format", arguments->format,
                                     "Pixel format by its V4L2 code, such as YUYV, UYVY, NV12 or "
                                     "MJPG (any case)"));
  mode->excludes(capture->add_option("--size", arguments->size, "Frame size WIDTHxHEIGHT"));
  mode->excludes(capture->add_option("--fps", arguments->fps, "Frames per second"));
  capture->add_option("--count", arguments->count, "Frames to receive")->capture_default_str();
  capture->add_flag("--dmabuf", arguments->dmabuf,
                    "Take each frame through its DMA-buf descriptor (MIPI cameras whose capture "
                    "driver exports its buffers): map it, copy the frame, give it back");
  capture->add_option("--output", arguments->output,
                      "Save the last frame to PATH (.png, .jpg, .jpeg, .raw, .yuv); a pattern "
                      "such as frame-%03d.png saves every frame; - writes every frame's bytes "
                      "to standard output");
  capture->callback([arguments] { Capture(*arguments); });
}

}  // namespace oxcam
