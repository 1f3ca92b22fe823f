// media: the board's media graph, as text in the manner of media-ctl -p, as
// JSON, as Graphviz DOT, or drawn into a PNG image.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "Cli.h"
#include "MediaGraph.h"
#include "Output.h"

namespace oxcam {
namespace {

// Holds back what the media model writes on standard output while it
// lives (a sub-device without routing says so there).
class QuietStandardOutput {
 public:
  // A failed std::cout drops everything written to it. The destructor's clear() restores it by
  // resetting every state flag, including any that were set before.
  QuietStandardOutput() { std::cout.setstate(std::ios::failbit); }
  ~QuietStandardOutput() { std::cout.clear(); }
  QuietStandardOutput(const QuietStandardOutput&) = delete;
  QuietStandardOutput& operator=(const QuietStandardOutput&) = delete;
};

struct MediaOptions {
  std::string device;
  bool dot = false;
  std::string png;
};

// The board's capture media device, unless the user names one.
std::string ChosenDevice(const MediaOptions& options) {
  // An explicit --device is used as given, without the SDK lookup.
  if (!options.device.empty()) return options.device;
  media_info info;
  if (OxGetMediaDevice(info) != 0) {
    throw CommandError{kNotFound,
                       "no capture media device found on this board; name one with --device"};
  }
  return info.path;
}

void Media(const MediaOptions& options) {
  // CLI already excludes --dot with --png; JSON combined with either is caught here, before any
  // device is opened.
  if (JsonOutput() && (options.dot || !options.png.empty())) {
    throw CommandError{kUsage, "media: --json, --dot and --png choose one output; give one"};
  }
  const MediaGraph graph(ChosenDevice(options));
  // --png is tested first, then --dot, then JSON, and the media-ctl-like text comes last.
  if (!options.png.empty()) {
    if (OxRenderGraphviz(MediaDot(graph), options.png) != 0) {
      throw CommandError{kFailure, "could not draw " + options.png + " (is graphviz installed?)"};
    }
  } else if (options.dot) {
    Print("%s", MediaDot(graph).c_str());
  } else if (JsonOutput()) {
    PrintMediaJson(graph);
  } else {
    PrintMediaText(graph);
  }
}

}  // namespace

MediaGraph::MediaGraph(const std::string& path) : device(path) {
  // A nonzero result ends the command. -ENOENT is reported as not found and anything else as a
  // failure, with the error number turned into its message.
  const int populated = device.populate();
  if (populated != 0) {
    const ExitCode code = populated == -ENOENT ? kNotFound : kFailure;
    throw CommandError{code, "cannot read the media graph of " + path + ": " +
                                 std::strerror(populated == -22 ? EINVAL : -populated)};
  }
  // Only sub-devices are asked for routing and pad formats, so pads of video devices and other
  // entities never have a format.
  for (libCamera::MediaEntity* entity : device.entities) {
    if (entity->type != libCamera::MediaEntity::Type::V4L2Subdevice) continue;
    v4l2_subdev_route* table = nullptr;
    unsigned count = 0;
    {
      // A sub-device without routing says so on standard output.
      const QuietStandardOutput quiet;
      // The routing table is kept only when the call succeeds. A sub-device without one gets no
      // entry, which the outputs show as no routing.
      if (device.v4l2_subdev_get_routing(entity, &table, &count) == 0)
        routes[entity->id].assign(table, table + count);
    }
    // The table is freed whether or not the call succeeded; freeing a null pointer does nothing.
    std::free(table);
    for (const libCamera::MediaPad* pad : entity->pads) {
      v4l2_mbus_framefmt format{};
      // Reads the active format of stream 0; pads whose query fails are left out of the map.
      if (device.getPadFormat(entity, &format, pad->index, 0, V4L2_SUBDEV_FORMAT_ACTIVE) == 0) {
        formats[pad->id] = format;
      }
    }
  }
}

std::optional<v4l2_mbus_framefmt> MediaGraph::Format(const libCamera::MediaPad& pad) const {
  // A missing pad id means that no format was read for that pad.
  const auto found = formats.find(pad.id);
  if (found == formats.end()) return std::nullopt;
  return found->second;
}

std::string DeviceNodePath(const libCamera::MediaEntity& entity) {
  return entity.deviceNode.empty() ? "" : "/dev/" + entity.deviceNode;
}

std::string MediaVersion(uint32_t version) {
  // Splits the packed value into major, minor and patch bytes: 0x060100 gives "6.1.0".
  return std::to_string(version >> 16) + "." + std::to_string((version >> 8) & 0xff) + "." +
         std::to_string(version & 0xff);
}

void AddMediaCommand(CLI::App& app) {
  auto options = std::make_shared<MediaOptions>();
  auto* media = app.add_subcommand(
      "media",
      "Show the board's media graph (entities, pads, formats, links) as media-ctl -p does");
  media
      ->add_option("--device", options->device,
                   "Media device to read (default: the board's capture media device)")
      ->type_name("/dev/mediaN");
  auto* dot = media->add_flag("--dot", options->dot, "Print the graph as Graphviz DOT");
  media->add_option("--png", options->png, "Draw the graph into the PNG image FILE (Graphviz)")
      ->type_name("FILE")
      ->excludes(dot);
  media->callback([options] { Media(*options); });
}

}  // namespace oxcam
