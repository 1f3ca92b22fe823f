/*
 * Serves a sub-device node's requests over two states: each open file's TRY state, held in its
 * SubdevClient, and the device's ACTIVE state, kept as text in the shared DeviceStateStore and
 * reloaded under the mutex before every request. Open gives each file a SubdevFile that carries
 * its client and passes its ioctls to Request, while Ioctl answers with a throwaway client.
 * Request reloads the kept state and dispatches through Answer to one handler per ioctl. For a
 * request that changes ACTIVE it writes the result back inside the store's update, so a handler
 * that fails keeps nothing. Adjusted fits formats to a pad's offers, and Propagate or the routes
 * carry them to source pads.
 */
#include "virtual/media/SubdevNode.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>

namespace ox::virt {
namespace {

// The kernel hands out at most this many routes in one request.
constexpr uint32_t kMostRoutes = 256;
// A sub-device's frame descriptor has this many entries, one per active route.
constexpr uint32_t kMostActiveRoutes = 8;
// Highest stream number a route end may carry; SetRouting refuses a larger one with EINVAL.
constexpr uint32_t kMostStream = 63;

// One open file of a sub-device node: its own TRY state and capabilities.
class SubdevFile : public DeviceFile {
 public:
  // The file's TRY state starts as the power-up state and belongs to this file alone, so TRY
  // changes made through it reach no other file.
  explicit SubdevFile(std::shared_ptr<SubdevNode> node) : node(std::move(node)) {
    client.trial = this->node->InitialState();
  }
  int Ioctl(unsigned long request, void* argument) override {
    // Every ioctl reaches the node with this file's client, so TRY formats and declared client
    // capabilities are tracked per file.
    return node->Request(client, request, argument);
  }
  // Reads and writes need no client and go straight to the node.
  ssize_t Read(void* buffer, size_t length) override { return node->Read(buffer, length); }
  ssize_t Write(const void* buffer, size_t length) override { return node->Write(buffer, length); }

 private:
  std::shared_ptr<SubdevNode> node;
  SubdevClient client;
};

// Bounds are inclusive on both axes; e.g. 640x480 lies inside a 320..1280 by 240..720 range, and
// 1281x480 does not.
bool Contains(const MbusSizeRange& range, uint32_t width, uint32_t height) {
  return width >= range.minWidth && width <= range.maxWidth && height >= range.minHeight &&
         height <= range.maxHeight;
}

}  // namespace

// InitialState reads `entity`, which is declared before `active` and so is initialised first; the
// power-up value here is replaced by the kept one on the first request.
SubdevNode::SubdevNode(EntityDescription description, uint32_t version,
                       std::shared_ptr<DeviceStateStore> stateStore)
    : entity(std::move(description)),
      kernelVersion(version),
      store(std::move(stateStore)),
      active(InitialState()) {}

SubdevState SubdevNode::LoadActive(const std::string& payload) {
  // An empty payload is taken as a state never kept, so the power-up state is used.
  if (payload.empty()) return InitialState();
  std::string reason;
  std::optional<SubdevState> kept = ReadSubdevStateText(payload, entity, reason);
  if (kept) return *kept;
  // Text that fails to parse or does not fit the entity is reported to the store and replaced by
  // the power-up state, so no handler ever sees it.
  store->ReportCorrupt(reason);
  return InitialState();
}

namespace {

// Requests that change the ACTIVE state: they run on the kept state and
// keep what they leave, atomically with other processes.
bool ChangesActive(unsigned long request, const void* argument) {
  // Only the set requests count, and only when `which` is not TRY; get, enumeration and TRY
  // requests never write to the store.
  switch (request) {
    case VIDIOC_SUBDEV_S_FMT:
      return static_cast<const uapi::SubdevFormat*>(argument)->which != V4L2_SUBDEV_FORMAT_TRY;
    case VIDIOC_SUBDEV_S_SELECTION:
      return static_cast<const uapi::SubdevSelection*>(argument)->which != V4L2_SUBDEV_FORMAT_TRY;
    case VIDIOC_SUBDEV_S_ROUTING:
      return static_cast<const v4l2_subdev_routing*>(argument)->which != V4L2_SUBDEV_FORMAT_TRY;
    default: return false;
  }
}

}  // namespace

// Routes come from the description (none for an entity that does not route), then the formats and
// crops for the ends those routes use.
SubdevState SubdevNode::InitialState() const {
  SubdevState state;
  if (entity.routes) {
    for (const RouteDescription& route : *entity.routes) {
      v4l2_subdev_route kernel{};
      kernel.sink_pad = route.sinkPad;
      kernel.sink_stream = route.sinkStream;
      kernel.source_pad = route.sourcePad;
      kernel.source_stream = route.sourceStream;
      kernel.flags = route.active ? V4L2_SUBDEV_ROUTE_FL_ACTIVE : 0;
      state.routes.push_back(kernel);
    }
  }
  // The formats depend on the routes just filled in, so this call must come after the loop.
  ResetSubdevFormats(entity, state);
  return state;
}

int SubdevNode::Open(int, std::unique_ptr<DeviceFile>& file) {
  // The file holds a shared pointer back to the node, so the node lives as long as any open file;
  // shared_from_this requires the node itself to be owned by a shared_ptr.
  file = std::make_unique<SubdevFile>(std::static_pointer_cast<SubdevNode>(shared_from_this()));
  return 0;
}

int SubdevNode::Ioctl(unsigned long request, void* argument) {
  // A fresh client for each call: TRY changes and client capabilities set through it are gone once
  // the call returns.
  SubdevClient client;
  client.trial = InitialState();
  return Request(client, request, argument);
}

void SubdevNode::SetDriverControls(std::shared_ptr<ZepsDriverControls> controls) {
  driverControls = std::move(controls);
}

int SubdevNode::Request(SubdevClient& client, unsigned long request, void* argument) {
  // Control requests skip the state and its lock; without registered controls they get ENOTTY.
  if (ZepsDriverControls::IsControlRequest(request)) {
    return driverControls ? driverControls->Request(request, argument) : -ENOTTY;
  }
  // The mutex serialises this process's threads; the store's Update is what keeps other processes
  // out of a change in progress.
  std::lock_guard lock(mutex);
  if (!ChangesActive(request, argument)) {
    // Reading requests still reload ACTIVE first so they see what another process last kept, but
    // they write nothing back.
    active = LoadActive(store->Load());
    return Answer(client, request, argument);
  }
  int result = 0;
  // Loading, answering and saving happen inside one Update, so no other process can change the
  // kept state between them; a failing handler makes the lambda return false and no payload is
  // written.
  const bool kept = store->Update([&](std::string& payload) {
    active = LoadActive(payload);
    result = Answer(client, request, argument);
    if (result != 0) return false;
    // The changing file's capabilities are kept with the state, which is what
    // LastClientCapabilities reports later.
    active.clientCapabilities = client.capabilities;
    payload = SubdevStateText(active);
    return true;
  });
  // A handler error passes through unchanged; a success the store did not keep becomes EIO. E.g.
  // result 0 with kept false gives -EIO, while -EINVAL stays -EINVAL whatever the store did.
  return kept || result != 0 ? result : -EIO;
}

int SubdevNode::Answer(SubdevClient& client, unsigned long request, void* argument) {
  switch (request) {
    case VIDIOC_SUBDEV_QUERYCAP: {
      auto& capability = *static_cast<v4l2_subdev_capability*>(argument);
      // Zeroing first leaves reserved fields and all unset capability bits at 0.
      std::memset(&capability, 0, sizeof capability);
      capability.version = kernelVersion;
      // Only a routing entity advertises streams.
      capability.capabilities = RoutesStreams() ? V4L2_SUBDEV_CAP_STREAMS : 0;
      return 0;
    }
    case VIDIOC_SUBDEV_G_FMT: return GetFormat(client, *static_cast<uapi::SubdevFormat*>(argument));
    case VIDIOC_SUBDEV_S_FMT: return SetFormat(client, *static_cast<uapi::SubdevFormat*>(argument));
    case VIDIOC_SUBDEV_ENUM_MBUS_CODE:
      return EnumCode(client, *static_cast<uapi::SubdevMbusCodeEnum*>(argument));
    case VIDIOC_SUBDEV_ENUM_FRAME_SIZE:
      return EnumSize(client, *static_cast<uapi::SubdevFrameSizeEnum*>(argument));
    case VIDIOC_SUBDEV_ENUM_FRAME_INTERVAL:
      return EnumInterval(client, *static_cast<uapi::SubdevFrameIntervalEnum*>(argument));
    case VIDIOC_SUBDEV_G_SELECTION:
      return Selection(client, *static_cast<uapi::SubdevSelection*>(argument), false);
    case VIDIOC_SUBDEV_S_SELECTION:
      return Selection(client, *static_cast<uapi::SubdevSelection*>(argument), true);
    case VIDIOC_SUBDEV_G_ROUTING:
      return GetRouting(client, *static_cast<v4l2_subdev_routing*>(argument));
    case VIDIOC_SUBDEV_S_ROUTING:
      return SetRouting(client, *static_cast<v4l2_subdev_routing*>(argument));
    case VIDIOC_SUBDEV_G_CLIENT_CAP:
      static_cast<v4l2_subdev_client_capability*>(argument)->capabilities = client.capabilities;
      return 0;
    case VIDIOC_SUBDEV_S_CLIENT_CAP: {
      auto& capability = *static_cast<v4l2_subdev_client_capability*>(argument);
      // Unknown bits are dropped and the filtered set is written back into the argument, so the
      // caller learns which capabilities were accepted.
      capability.capabilities &= kKnownClientCapabilities;
      client.capabilities = capability.capabilities;
      return 0;
    }
    default: return -ENOTTY;
  }
}

// Any `which` other than TRY or ACTIVE gives null, which the handlers turn into EINVAL.
SubdevState* SubdevNode::StateFor(SubdevClient& client, uint32_t which) {
  if (which == V4L2_SUBDEV_FORMAT_TRY) return &client.trial;
  if (which == V4L2_SUBDEV_FORMAT_ACTIVE) return &active;
  return nullptr;
}

SubdevState* SubdevNode::Target(SubdevClient& client, uint32_t which, uint32_t pad,
                                uint32_t& stream) {
  // A client that has not declared streams always addresses stream 0; the argument itself is
  // rewritten, so the reply shows stream 0 as well.
  if (!(client.capabilities & V4L2_SUBDEV_CLIENT_CAP_STREAMS)) stream = 0;
  SubdevState* state = StateFor(client, which);
  // Null too when the chosen state has no format at (pad, stream), so once this succeeds the
  // handlers dereference FormatAt without a check.
  return state && FormatAt(*state, pad, stream) ? state : nullptr;
}

v4l2_mbus_framefmt* SubdevNode::FormatAt(SubdevState& state, uint32_t pad, uint32_t stream) {
  // A pad past the description is refused before the map is searched.
  if (pad >= entity.pads.size()) return nullptr;
  const auto found = state.formats.find({pad, stream});
  return found == state.formats.end() ? nullptr : &found->second;
}

const MbusCodeOffer* SubdevNode::Offer(uint32_t pad, uint32_t code) const {
  // `pad` is used as an index without a check, so callers must have validated it (Target does);
  // the first offer with the code is returned.
  for (const MbusCodeOffer& offer : entity.pads[pad].offers) {
    if (offer.code == code) return &offer;
  }
  return nullptr;
}

// Fills a defaulted field and colour description from the pad's power-up format, then picks a bus
// code the pad offers and the nearest size that code allows.
v4l2_mbus_framefmt SubdevNode::Adjusted(uint32_t pad, const v4l2_mbus_framefmt& requested) const {
  const PadDescription& description = entity.pads[pad];
  v4l2_mbus_framefmt format = requested;
  std::memset(format.reserved, 0, sizeof format.reserved);
  if (format.field == V4L2_FIELD_ANY) format.field = description.initial.field;
  // A default colorspace takes all four colour fields from the power-up format together, so they
  // stay consistent; an explicit colorspace keeps the caller's other three as they are.
  if (format.colorspace == V4L2_COLORSPACE_DEFAULT) {
    format.colorspace = description.initial.colorspace;
    format.xfer_func = description.initial.xfer_func;
    format.ycbcr_enc = description.initial.ycbcr_enc;
    format.quantization = description.initial.quantization;
  }
  if (description.offers.empty()) {
    // A pad that takes any bus format still needs one.
    if (format.code == 0) format.code = description.initial.code;
    if (format.width == 0 || format.height == 0) {
      format.width = description.initial.width;
      format.height = description.initial.height;
    }
    return format;
  }
  const MbusCodeOffer* offer = Offer(pad, format.code);
  // An unknown code falls back to the pad's first offer instead of failing, so setting a format
  // never refuses a code.
  if (!offer) offer = &description.offers.front();
  format.code = offer->code;
  // The nearest size the code offers.
  uint64_t best = UINT64_MAX;
  const uint32_t width = format.width;
  const uint32_t height = format.height;
  // Each range clamps the request into itself, and the range whose clamped size has the smallest
  // summed width and height difference wins, ties keeping the earlier range. E.g. 1000x700 against
  // a 640x480 range and a 1280x720..1920x1080 range gives distances 580 and 300, so 1280x720; with
  // no ranges the size stays as requested.
  for (const MbusSizeRange& range : offer->sizes) {
    const uint32_t w = std::clamp(width, range.minWidth, range.maxWidth);
    const uint32_t h = std::clamp(height, range.minHeight, range.maxHeight);
    const uint64_t distance = static_cast<uint64_t>(std::abs(int64_t{w} - width)) +
                              static_cast<uint64_t>(std::abs(int64_t{h} - height));
    if (distance < best) {
      best = distance;
      format.width = w;
      format.height = h;
    }
  }
  return format;
}

int SubdevNode::GetFormat(SubdevClient& client, uapi::SubdevFormat& request) {
  // Reserved fields are zeroed whether the request succeeds or fails.
  std::memset(request.reserved, 0, sizeof request.reserved);
  SubdevState* state = Target(client, request.which, request.pad, request.stream);
  if (!state) return -EINVAL;
  // Target has already shown that this end exists, so the pointer is not null.
  request.format = *FormatAt(*state, request.pad, request.stream);
  return 0;
}

int SubdevNode::SetFormat(SubdevClient& client, uapi::SubdevFormat& request) {
  std::memset(request.reserved, 0, sizeof request.reserved);
  SubdevState* state = Target(client, request.which, request.pad, request.stream);
  if (!state) return -EINVAL;
  v4l2_mbus_framefmt* format = FormatAt(*state, request.pad, request.stream);
  const bool source = entity.pads[request.pad].flags & MEDIA_PAD_FL_SOURCE;
  if (RoutesStreams()) {
    // A routing sub-device takes formats on its sink side and passes them
    // through its routes; a source end reads back what its route brings.
    if (!source) {
      *format = Adjusted(request.pad, request.format);
      // Every active route leaving this sink end gets the same format at its source end; inactive
      // routes and other sink streams keep theirs.
      for (const v4l2_subdev_route& route : state->routes) {
        if ((route.flags & V4L2_SUBDEV_ROUTE_FL_ACTIVE) && route.sink_pad == request.pad &&
            route.sink_stream == request.stream)
          state->formats[{route.source_pad, route.source_stream}] = *format;
      }
    }
    // On a source end of a routing entity the request is ignored and the current format returned,
    // without an error.
    request.format = *format;
    return 0;
  }
  using SourceFormat = EntityDescription::SourceFormat;
  // A FromSink source cannot be set: the call succeeds and reports the format the source already
  // has.
  if (source && entity.sourceFormat == SourceFormat::FromSink) {
    request.format = *format;
    return 0;
  }
  v4l2_mbus_framefmt wanted = request.format;
  if (source && entity.sourceFormat == SourceFormat::SinkSize) {
    // The frame size is the sink's: only the bus code changes.
    wanted.width = format->width;
    wanted.height = format->height;
  }
  *format = Adjusted(request.pad, wanted);
  // A new frame size takes the crop back to the whole frame.
  if (entity.pads[request.pad].crop)
    state->crops[{request.pad, 0}] = v4l2_rect{0, 0, format->width, format->height};
  // Only a sink change propagates, and not on an Independent entity; a source change never reaches
  // the sink.
  if (!source && entity.sourceFormat != SourceFormat::Independent) Propagate(*state, *format);
  request.format = *format;
  return 0;
}

// Rewrites every source pad's stream-0 format; operator[] creates an entry that is missing.
void SubdevNode::Propagate(SubdevState& state, const v4l2_mbus_framefmt& sink) {
  for (uint32_t pad = 0; pad < entity.pads.size(); ++pad) {
    if (!(entity.pads[pad].flags & MEDIA_PAD_FL_SOURCE)) continue;
    v4l2_mbus_framefmt& format = state.formats[{pad, 0}];
    // A FromSink source copies the sink's format as it is, code included.
    if (entity.sourceFormat == EntityDescription::SourceFormat::FromSink) {
      format = sink;
      continue;
    }
    // The source starts again from the code the sink's puts out: the same
    // code when the source offers it, else its first (YUV for YUV input).
    format = Adjusted(pad, sink);
    // The source takes the sink's size even where Adjusted chose another one to fit the source's
    // offers.
    format.width = sink.width;
    format.height = sink.height;
  }
}

int SubdevNode::EnumCode(SubdevClient& client, uapi::SubdevMbusCodeEnum& request) {
  std::memset(request.reserved, 0, sizeof request.reserved);
  // Target is called only for its checks: the answer comes from the pad's description and is the
  // same for TRY, ACTIVE and every stream.
  if (!Target(client, request.which, request.pad, request.stream)) return -EINVAL;
  const std::vector<MbusCodeOffer>& offers = entity.pads[request.pad].offers;
  // An index past the last offer ends the enumeration with EINVAL, so a pad without offers lists
  // none.
  if (request.index >= offers.size()) return -EINVAL;
  request.code = offers[request.index].code;
  request.flags = 0;
  return 0;
}

int SubdevNode::EnumSize(SubdevClient& client, uapi::SubdevFrameSizeEnum& request) {
  std::memset(request.reserved, 0, sizeof request.reserved);
  if (!Target(client, request.which, request.pad, request.stream)) return -EINVAL;
  // The code must be one the pad offers; each index reports one of that code's size ranges.
  const MbusCodeOffer* offer = Offer(request.pad, request.code);
  if (!offer || request.index >= offer->sizes.size()) return -EINVAL;
  const MbusSizeRange& size = offer->sizes[request.index];
  request.min_width = size.minWidth;
  request.max_width = size.maxWidth;
  request.min_height = size.minHeight;
  request.max_height = size.maxHeight;
  return 0;
}

int SubdevNode::EnumInterval(SubdevClient& client, uapi::SubdevFrameIntervalEnum& request) {
  std::memset(request.reserved, 0, sizeof request.reserved);
  if (!Target(client, request.which, request.pad, request.stream)) return -EINVAL;
  const MbusCodeOffer* offer = Offer(request.pad, request.code);
  if (!offer) return -EINVAL;
  // The periods of the first size entry that covers the frame.
  const auto size = std::find_if(offer->sizes.begin(), offer->sizes.end(), [&](const auto& range) {
    return Contains(range, request.width, request.height);
  });
  // A frame that no range covers, or an index past that range's periods, gives EINVAL; e.g. with
  // periods 1/30 and 1/60, index 2 ends the list.
  if (size == offer->sizes.end() || request.index >= size->intervals.size()) return -EINVAL;
  request.interval = size->intervals[request.index];
  return 0;
}

int SubdevNode::Selection(SubdevClient& client, uapi::SubdevSelection& request, bool set) {
  std::memset(request.reserved, 0, sizeof request.reserved);
  SubdevState* state = Target(client, request.which, request.pad, request.stream);
  if (!state) return -EINVAL;
  // Selection works only on ends that have a crop entry; the others get EINVAL, as do all targets
  // other than CROP and CROP_BOUNDS.
  const auto crop = state->crops.find({request.pad, request.stream});
  if (crop == state->crops.end()) return -EINVAL;
  const v4l2_mbus_framefmt& frame = *FormatAt(*state, request.pad, request.stream);
  switch (request.target) {
    case V4L2_SEL_TGT_CROP_BOUNDS:
      // The bounds are the whole frame and cannot be set.
      if (set) return -EINVAL;
      request.r = v4l2_rect{0, 0, frame.width, frame.height};
      return 0;
    case V4L2_SEL_TGT_CROP:
      if (set) {
        // Inside the frame, at least a pixel.
        v4l2_rect& r = request.r;
        r.width = std::clamp<uint32_t>(r.width, 1, frame.width);
        r.height = std::clamp<uint32_t>(r.height, 1, frame.height);
        // The size is clamped first, so the limits for left and top (frame minus size) are never
        // negative. E.g. in a 640x480 frame, 700 wide at left 100 becomes 640 wide at left 0.
        r.left = std::clamp<int32_t>(r.left, 0, static_cast<int32_t>(frame.width - r.width));
        r.top = std::clamp<int32_t>(r.top, 0, static_cast<int32_t>(frame.height - r.height));
        crop->second = r;
      }
      // Get and set both return the kept crop, so a set reports the rectangle actually stored.
      request.r = crop->second;
      return 0;
    default: return -EINVAL;
  }
}

int SubdevNode::GetRouting(SubdevClient& client, v4l2_subdev_routing& request) {
  // A sub-device that does not route refuses both routing ioctls with ENOTTY.
  if (!RoutesStreams()) return -ENOTTY;
  if (request.len_routes > kMostRoutes) return -E2BIG;
  std::memset(request.reserved, 0, sizeof request.reserved);
  // Anything but TRY reads the device's own routing, as the core does.
  const SubdevState& state = request.which == V4L2_SUBDEV_FORMAT_TRY
                                 ? client.trial
                                 : static_cast<const SubdevState&>(active);
  // num_routes is filled in before the space check, so an ENOSPC reply still tells the caller how
  // many entries to make room for.
  request.num_routes = static_cast<uint32_t>(state.routes.size());
  if (request.len_routes < state.routes.size()) return -ENOSPC;
  if (!state.routes.empty()) {
    // `routes` is a user pointer carried as an integer; zero with routes to copy gives EFAULT.
    if (request.routes == 0) return -EFAULT;
    std::memcpy(reinterpret_cast<void*>(static_cast<uintptr_t>(request.routes)),
                state.routes.data(), state.routes.size() * sizeof(v4l2_subdev_route));
  }
  return 0;
}

int SubdevNode::SetRouting(SubdevClient& client, v4l2_subdev_routing& request) {
  if (!RoutesStreams()) return -ENOTTY;
  if (request.len_routes > kMostRoutes) return -E2BIG;
  if (request.num_routes > request.len_routes) return -EINVAL;
  std::memset(request.reserved, 0, sizeof request.reserved);
  if (request.num_routes > 0 && request.routes == 0) return -EFAULT;
  auto* routes = reinterpret_cast<v4l2_subdev_route*>(static_cast<uintptr_t>(request.routes));
  // The table is copied out first so a failed check leaves both states untouched.
  std::vector<v4l2_subdev_route> wanted(routes, routes + request.num_routes);
  uint32_t activeRoutes = 0;
  std::set<std::pair<uint32_t, uint32_t>> sinks;
  std::set<std::pair<uint32_t, uint32_t>> sources;
  for (v4l2_subdev_route& route : wanted) {
    if (route.sink_stream > kMostStream || route.source_stream > kMostStream) return -EINVAL;
    if (route.sink_pad >= entity.pads.size() ||
        !(entity.pads[route.sink_pad].flags & MEDIA_PAD_FL_SINK))
      return -EINVAL;
    if (route.source_pad >= entity.pads.size() ||
        !(entity.pads[route.source_pad].flags & MEDIA_PAD_FL_SOURCE))
      return -EINVAL;
    std::memset(route.reserved, 0, sizeof route.reserved);
    // Inactive routes stay in the table but are left out of the uniqueness check and the count of
    // active routes.
    if (!(route.flags & V4L2_SUBDEV_ROUTE_FL_ACTIVE)) continue;
    ++activeRoutes;
    // One stream goes one way: no end carries two active routes.
    if (!sinks.insert({route.sink_pad, route.sink_stream}).second ||
        !sources.insert({route.source_pad, route.source_stream}).second)
      return -EINVAL;
  }
  // E.g. nine active routes give E2BIG, while eight pass.
  if (activeRoutes > kMostActiveRoutes) return -E2BIG;
  // The checked table replaces the whole routing, and formats and crops are rebuilt from power-up
  // values for the active ends, discarding earlier settings.
  SubdevState& state = request.which == V4L2_SUBDEV_FORMAT_TRY ? client.trial : active;
  state.routes = wanted;
  ResetSubdevFormats(entity, state);
  request.num_routes = static_cast<uint32_t>(state.routes.size());
  // The accepted table, its reserved fields zeroed, is copied back into the caller's array.
  if (!state.routes.empty())
    std::memcpy(routes, state.routes.data(), state.routes.size() * sizeof(v4l2_subdev_route));
  return 0;
}

// Each test accessor reloads the kept state under the lock, so it reports what any process last
// stored.
v4l2_mbus_framefmt SubdevNode::ActiveFormat(uint32_t pad, uint32_t stream) {
  std::lock_guard lock(mutex);
  active = LoadActive(store->Load());
  const v4l2_mbus_framefmt* format = FormatAt(active, pad, stream);
  // An end with no format, such as a stream no active route uses, reads as an all-zero format.
  return format ? *format : v4l2_mbus_framefmt{};
}

uint64_t SubdevNode::LastClientCapabilities() {
  std::lock_guard lock(mutex);
  active = LoadActive(store->Load());
  return active.clientCapabilities;
}

std::vector<v4l2_subdev_route> SubdevNode::ActiveRoutes() {
  std::lock_guard lock(mutex);
  active = LoadActive(store->Load());
  return active.routes;
}

}  // namespace ox::virt
