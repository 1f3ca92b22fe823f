/*
 * Checks the virtual board's file readers: a board file, and a state file whose payload is then
 * read by each kind of device that keeps state. ReadStateFile unwraps the envelope and checks that
 * it round-trips, then hands the payload, or the raw input when the envelope is refused, to four
 * readers in turn: webcam controls, module registers, sub-device state and media link flags.
 * StoreHolding gives each reader a store already holding that payload, so the devices load it as
 * their saved state and every reader sees the same text.
 */
#include <algorithm>
#include <chrono>
#include <memory>

#include "FuzzParsers.h"
#include "virtual/Board.h"
#include "virtual/DeviceStateStore.h"
#include "virtual/StandardControls.h"
#include "virtual/UvcControls.h"
#include "virtual/media/MediaControllerNode.h"
#include "virtual/media/SubdevNode.h"
#include "virtual/media/SubdevState.h"
#include "virtual/modules/ModuleState.h"
#include "virtual/modules/QbsModule.h"

namespace fuzz {

namespace {

using ox::virt::ControlDefinition;
using ox::virt::DeviceStateStore;

// A device's store in memory that holds `payload`, as a state file with an
// intact envelope gives it.
std::shared_ptr<DeviceStateStore> StoreHolding(const std::string& payload) {
  auto store = std::make_shared<DeviceStateStore>("", "fuzz");
  // The callback replaces whatever the store held with the payload.
  store->Update([&](std::string& saved) {
    saved = payload;
    return true;
  });
  return store;
}

bool InsideRange(const ControlDefinition& control, int32_t value) {
  switch (control.type) {
    // A menu value must be one of the menu's keys.
    case V4L2_CTRL_TYPE_MENU: return control.menu.count(value) > 0;
    case V4L2_CTRL_TYPE_BOOLEAN: return value == 0 || value == 1;
    default:
      // Unsigned controls compare as uint32_t: a range 0 to 0xFFFFFFFF, stored as 0 and -1, would
      // reject every value signed but holds every value unsigned.
      if (control.isSigned) return value >= control.minimum && value <= control.maximum;
      return static_cast<uint32_t>(value) >= static_cast<uint32_t>(control.minimum) &&
             static_cast<uint32_t>(value) <= static_cast<uint32_t>(control.maximum);
  }
}

void ReadControlState(const std::string& payload) {
  std::vector<ControlDefinition> definitions;
  for (const auto& standard : ox::virt::StandardControls())
    definitions.push_back(standard.definition);
  ox::virt::UvcControls controls(definitions, StoreHolding(payload));
  for (const ControlDefinition& definition : definitions) {
    v4l2_control control{definition.id, 0};
    const int result = controls.Get(control);
    // Get returns 0 or a negative error; only a successful read is range-checked.
    Require(result <= 0);
    if (result == 0) Require(InsideRange(definition, control.value));
  }
}

bool SameSnapshot(const ox::virt::ModuleSnapshot& a, const ox::virt::ModuleSnapshot& b) {
  // Two snapshots are alike when every listed field matches.
  return a.controls == b.controls && a.profile == b.profile && a.isp == b.isp &&
         a.sensor == b.sensor && a.sensorStandby == b.sensorStandby && a.bslMode == b.bslMode &&
         a.imuControl == b.imuControl && a.imuSelfTest == b.imuSelfTest;
}

void ReadModuleState(const std::string& payload) {
  ox::virt::ModuleSnapshot snapshot;
  std::string reason;
  // A refused snapshot always says why.
  if (!ox::virt::DecodeSnapshot(payload, snapshot, reason)) {
    Require(!reason.empty());
    return;
  }
  ox::virt::ModuleSnapshot again;
  // Encoding a decoded snapshot and decoding again gives an equal snapshot.
  Require(ox::virt::DecodeSnapshot(ox::virt::EncodeSnapshot(snapshot), again, reason) &&
          SameSnapshot(snapshot, again));

  ox::virt::ModuleSettings settings;
  settings.kind = ox::virt::ModuleKind::QBM;
  // A clock fixed at zero makes the module's behaviour independent of real time.
  ox::virt::QbsModule module(settings, [] { return std::chrono::nanoseconds{0}; });
  // Restoring any decoded snapshot must leave the module able to save one that decodes again.
  module.Controller().Restore(snapshot);
  ox::virt::ModuleSnapshot saved;
  Require(ox::virt::DecodeSnapshot(ox::virt::EncodeSnapshot(module.Controller().Snapshot()), saved,
                                   reason));
}

// A routing sub-device with a cropping sink, as a kept ACTIVE state must fit.
ox::virt::EntityDescription CroppingRouter() {
  ox::virt::EntityDescription entity;
  entity.name = "fuzz";
  ox::virt::PadDescription sink;
  sink.flags = MEDIA_PAD_FL_SINK;
  sink.crop = true;
  sink.initial.width = 640;
  sink.initial.height = 480;
  ox::virt::PadDescription source;
  source.flags = MEDIA_PAD_FL_SOURCE;
  // Three pads: the cropping 640 by 480 sink at index 0, then two sources.
  entity.pads = {sink, source, source};
  entity.routes = std::vector<ox::virt::RouteDescription>{{0, 0, 1, 0, true}};
  return entity;
}

void ReadSubdevState(const std::string& payload) {
  const ox::virt::EntityDescription entity = CroppingRouter();
  std::string reason;
  const auto state = ox::virt::ReadSubdevStateText(payload, entity, reason);
  if (state) {
    const auto again =
        ox::virt::ReadSubdevStateText(ox::virt::SubdevStateText(*state), entity, reason);
    // After one round trip the text form is stable: writing the reread state gives the same text.
    Require(again && ox::virt::SubdevStateText(*again) == ox::virt::SubdevStateText(*state));
  } else {
    Require(!reason.empty());
  }
  // The node loads the same payload from its store; reading the active crop must succeed or give
  // EINVAL.
  auto node = std::make_shared<ox::virt::SubdevNode>(entity, 0, StoreHolding(payload));
  ox::uapi::SubdevSelection crop{};
  crop.which = V4L2_SUBDEV_FORMAT_ACTIVE;
  crop.target = V4L2_SEL_TGT_CROP;
  const int result = node->Ioctl(VIDIOC_SUBDEV_G_SELECTION, &crop);
  Require(result == 0 || result == -EINVAL);
}

// Kept link flags never change what a link is, only whether it is enabled.
void ReadLinkState(const std::string& payload) {
  ox::virt::MediaTopology topology;
  // Two entities, 1 and 3, joined by one source and one sink pad.
  topology.entities = {media_v2_entity{1, "a", 0, 0, {}}, media_v2_entity{3, "b", 0, 0, {}}};
  topology.pads = {media_v2_pad{0x01000002, 1, MEDIA_PAD_FL_SOURCE, 0, {}},
                   media_v2_pad{0x01000004, 3, MEDIA_PAD_FL_SINK, 0, {}}};
  const uint32_t boardFlags[] = {MEDIA_LNK_FL_ENABLED,
                                 MEDIA_LNK_FL_ENABLED | MEDIA_LNK_FL_IMMUTABLE};
  for (uint32_t i = 0; i < 2; ++i) {
    // Two links between the same pads, ids 0x02000005 and 0x02000007, the second also immutable.
    topology.links.push_back(
        media_v2_link{0x02000005 + 2 * i, 0x01000002, 0x01000004, boardFlags[i], {}});
    topology.dataLinks.push_back({i, 1, 0, 3, 0});
  }
  ox::virt::MediaControllerNode node(media_device_info{}, topology, 0, StoreHolding(payload));
  for (uint32_t i = 0; i < 2; ++i) {
    const uint32_t flags = node.LinkFlags(topology.links[i].id);
    // Only the enabled bit may differ from the board's flags.
    Require((flags & ~MEDIA_LNK_FL_ENABLED) == (boardFlags[i] & ~MEDIA_LNK_FL_ENABLED));
    // An immutable link keeps exactly the board's flags, enabled bit included.
    Require(!(boardFlags[i] & MEDIA_LNK_FL_IMMUTABLE) || flags == boardFlags[i]);
  }
}

}  // namespace

void LoadBoard(ox::ByteSpan bytes) {
  std::string error;
  const auto board = ox::virt::LoadBoardText(AsText(bytes), error, ox::virt::BoardOptions{});
  // A board comes exactly when the error text stays empty.
  Require(board ? error.empty() : !error.empty());
}

void ReadStateFile(ox::ByteSpan bytes) {
  const std::string text = AsText(bytes);
  std::string payload;
  std::string reason;
  if (ox::virt::ReadStateFileBytes(text, payload, reason)) {
    std::string again;
    // The envelope adds bytes, so an accepted payload is strictly shorter than the file and reads
    // back unchanged once wrapped again.
    Require(payload.size() < text.size() &&
            ox::virt::ReadStateFileBytes(ox::virt::StateFileBytes(payload), again, reason) &&
            again == payload);
  } else {
    Require(!reason.empty());
    // The bytes as the payload of an intact file, which mutations of a
    // whole file rarely give (its checksum breaks).
    payload = text;
  }
  // All four readers run on the same payload, each with its own store.
  ReadControlState(payload);
  ReadModuleState(payload);
  ReadSubdevState(payload);
  ReadLinkState(payload);
}

}  // namespace fuzz
