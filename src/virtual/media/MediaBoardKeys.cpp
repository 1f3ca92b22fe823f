/*
 * Turns the board file's list of media devices into MediaDeviceDescription values. Each reader
 * wraps its YAML mapping in YamlFields, takes the keys it knows, and calls Finish once they are
 * read. Every value is checked as it is read, and a bad one throws BoardFileError with a path such
 * as "media[0].entities[2].pads[1]". Within an entity the keys are read in a fixed order, so a
 * later key can check against an earlier one: pads before routes, interface before node and
 * capture. All entities are read before any link, so links can name an entity by name and check
 * the direction of its pad.
 */
#include "virtual/media/MediaBoardKeys.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "virtual/UvcFormats.h"
#include "virtual/YamlFields.h"
#include "virtual/media/MediaNames.h"

namespace ox::virt {
namespace {

// Graph object ids keep their top byte for the object's type.
constexpr long long kMostObjectId = 0xffffff;
// The kernel's V4L2_SUBDEV_MAX_STREAM_ID.
constexpr long long kMostStream = 63;
// Far above any real pipeline; keeps a board from asking for millions.
constexpr size_t kMostEntities = 4096;
// This caps the pads one entity may list; ReadEntity passes it to Sequence.
constexpr size_t kMostPads = 256;

// For example, ("entities", 2) gives "entities[2]", the path used in error messages.
std::string Indexed(const std::string& where, size_t index) {
  return where + "[" + std::to_string(index) + "]";
}

// The name table is tried first, so a table name that starts with a digit still resolves by name.
// Only other digit-led text is read as a number from 0 to 0xffffffff. Anything else is an error
// that lists the accepted names.
uint32_t Named(const YAML::Node& node, const std::string& where,
               const std::vector<NamedValue>& names, const char* what) {
  const std::string text = Text(node, where);
  if (const auto value = ValueNamed(names, text)) return *value;
  if (!text.empty() && text[0] >= '0' && text[0] <= '9')
    return static_cast<uint32_t>(Integer(node, where, 0, 0xffffffffLL));
  throw BoardFileError(
      node, where,
      "unknown " + std::string(what) + " '" + text + "' (" + NameList(names) + ", or a number)");
}

// "1920x1080" or a stepless range "16x16-4096x2160".
MbusSizeRange ReadSize(const YAML::Node& node, const std::string& where, bool rangeAllowed) {
  const std::string text = Text(node, where);
  unsigned w1 = 0, h1 = 0, w2 = 0, h2 = 0;
  char extra = 0;
  // "1920x1080" reads 2 fields and "16x16-4096x2160" reads 4. Any trailing character fills `extra`
  // and makes the count 5, so the text is rejected.
  const int read = std::sscanf(text.c_str(), "%ux%u-%ux%u%c", &w1, &h1, &w2, &h2, &extra);
  // A two-field read counts as a single size only without a dash, so "1920x1080-" is rejected
  // rather than taken as 1920x1080.
  const bool single = read == 2 && text.find('-') == std::string::npos;
  const bool range = rangeAllowed && read == 4;
  if (!single && !range) {
    throw BoardFileError(node, where,
                         std::string("expected a size such as 1920x1080") +
                             (rangeAllowed ? " or a range such as 16x16-4096x2160" : "") +
                             ", found '" + text + "'");
  }
  if (single) {
    w2 = w1;
    h2 = h1;
  }
  // A single size is checked as a range from itself to itself. Both ends must lie within 1..65536,
  // and the lower end may not exceed the upper.
  if (w1 == 0 || h1 == 0 || w2 > 65536 || h2 > 65536 || w1 > w2 || h1 > h2)
    throw BoardFileError(node, where, "'" + text + "' is not a size range from 1x1 to 65536x65536");
  // The intervals start empty; ReadOffers fills them when the entry gives fps.
  return MbusSizeRange{w1, h1, w2, h2, {}};
}

// One entry of a pad's formats: a bus code, or a list of codes that share
// their sizes and rates, each an offer of its own. Entries that name a code
// again add sizes (with rates of their own) to it.
std::vector<MbusCodeOffer> ReadOffers(const YAML::Node& node, const std::string& where) {
  // The sizes, and any frame rates, are read once into `shared`. That object is then copied once
  // per bus code, so a "codes" list of two gives two offers with identical sizes and rates.
  YamlFields fields(node, where);
  MbusCodeOffer shared;
  const std::string sizesWhere = fields.Path("sizes");
  for (const YAML::Node& size : Sequence(fields.Take("sizes", true), sizesWhere, 64, "64"))
    shared.sizes.push_back(ReadSize(size, sizesWhere, true));
  if (shared.sizes.empty())
    throw BoardFileError(node, sizesWhere, "a bus code needs at least one size");
  if (fields.Has("fps")) {
    const std::string ratesWhere = fields.Path("fps");
    std::vector<v4l2_fract> intervals;
    for (const YAML::Node& rate : Sequence(fields.Take("fps"), ratesWhere, 64, "64"))
      intervals.push_back(FramePeriod(rate, ratesWhere));
    // Every size of this entry gets the same interval list. This happens before the codes are
    // read, so each copy of `shared` carries them.
    for (MbusSizeRange& size : shared.sizes) size.intervals = intervals;
  }
  std::vector<MbusCodeOffer> offers;
  // Equal answers cover both errors: neither key given, or both given.
  if (fields.Has("code") == fields.Has("codes"))
    throw BoardFileError(node, where, "give either code or codes");
  if (fields.Has("code")) {
    shared.code = Named(fields.Take("code"), fields.Path("code"), MbusCodeNames(), "bus code");
    offers.push_back(shared);
  } else {
    const std::string codesWhere = fields.Path("codes");
    for (const YAML::Node& code : Sequence(fields.Take("codes"), codesWhere, 64, "64 bus codes")) {
      shared.code = Named(code, codesWhere, MbusCodeNames(), "bus code");
      offers.push_back(shared);
    }
  }
  fields.Finish();
  return offers;
}

// This starts from the pad's default format, which ReadPad derived from the first offer, and
// overrides only the keys the board gives. A range is refused for "size", so the maximum equals
// the single size given.
v4l2_mbus_framefmt ReadInitialFormat(const YAML::Node& node, const std::string& where,
                                     const PadDescription& pad) {
  YamlFields fields(node, where);
  v4l2_mbus_framefmt format = pad.initial;
  if (fields.Has("code"))
    format.code = Named(fields.Take("code"), fields.Path("code"), MbusCodeNames(), "bus code");
  if (fields.Has("size")) {
    const MbusSizeRange size = ReadSize(fields.Take("size"), fields.Path("size"), false);
    format.width = size.maxWidth;
    format.height = size.maxHeight;
  }
  const auto named = [&](const char* key,
                         const std::vector<NamedValue>& names) -> std::optional<uint32_t> {
    if (!fields.Has(key)) return std::nullopt;
    // The key itself serves as the error's description of what was unknown.
    return Named(fields.Take(key), fields.Path(key), names, key);
  };
  if (const auto value = named("field", FieldNames())) format.field = *value;
  if (const auto value = named("colorspace", ColorspaceNames())) format.colorspace = *value;
  // The encodings are 16-bit members of the bus format.
  if (const auto value = named("xfer-func", XferFuncNames()))
    format.xfer_func = static_cast<uint16_t>(*value);
  if (const auto value = named("ycbcr-enc", YcbcrEncodingNames()))
    format.ycbcr_enc = static_cast<uint16_t>(*value);
  if (const auto value = named("quantization", QuantizationNames()))
    format.quantization = static_cast<uint16_t>(*value);
  fields.Finish();
  return format;
}

// A pad is either a bare "sink" or "source", giving a pad with no offers and default crop, or a
// mapping with a required direction. The field is set to NONE before the branch, so both forms
// start from it.
PadDescription ReadPad(const YAML::Node& node, const std::string& where) {
  PadDescription pad;
  const auto direction = [&](const YAML::Node& value, const std::string& at) {
    const std::string text = Text(value, at);
    if (text == "sink") return uint32_t{MEDIA_PAD_FL_SINK};
    if (text == "source") return uint32_t{MEDIA_PAD_FL_SOURCE};
    throw BoardFileError(value, at, "expected sink or source, found '" + text + "'");
  };
  pad.initial.field = V4L2_FIELD_NONE;
  if (node.IsScalar()) {
    pad.flags = direction(node, where);
    return pad;
  }
  YamlFields fields(node, where);
  pad.flags = direction(fields.Take("direction", true), fields.Path("direction"));
  if (fields.Has("must-connect") &&
      Boolean(fields.Take("must-connect"), fields.Path("must-connect")))
    pad.flags |= MEDIA_PAD_FL_MUST_CONNECT;
  if (fields.Has("crop")) pad.crop = Boolean(fields.Take("crop"), fields.Path("crop"));
  if (fields.Has("formats")) {
    const std::vector<YAML::Node> offers =
        Sequence(fields.Take("formats"), fields.Path("formats"), 64, "64 bus codes");
    for (size_t i = 0; i < offers.size(); ++i) {
      // An entry may expand into several offers. A code already on the pad gets the new sizes
      // appended, so offers stay in order of each code's first appearance.
      for (const MbusCodeOffer& offer : ReadOffers(offers[i], Indexed(fields.Path("formats"), i))) {
        const auto known = std::find_if(pad.offers.begin(), pad.offers.end(),
                                        [&](const auto& have) { return have.code == offer.code; });
        if (known == pad.offers.end()) {
          pad.offers.push_back(offer);
        } else {
          known->sizes.insert(known->sizes.end(), offer.sizes.begin(), offer.sizes.end());
        }
      }
    }
  }
  // The default format is the first offer's code at the largest end of its first size. For
  // example, a first size of 16x16-4096x2160 gives 4096x2160.
  if (!pad.offers.empty()) {
    pad.initial.code = pad.offers[0].code;
    pad.initial.width = pad.offers[0].sizes[0].maxWidth;
    pad.initial.height = pad.offers[0].sizes[0].maxHeight;
  }
  // The "format" key is read after the offers, so it overrides that default; without offers it
  // starts from the bare default.
  if (fields.Has("format"))
    pad.initial = ReadInitialFormat(fields.Take("format"), fields.Path("format"), pad);
  fields.Finish();
  return pad;
}

// "<pad>/<stream>", as media-ctl writes a route's ends.
std::pair<uint32_t, uint32_t> ReadRouteEnd(const YAML::Node& node, const std::string& where,
                                           const EntityDescription& entity, uint32_t direction) {
  const std::string text = Text(node, where);
  unsigned pad = 0, stream = 0;
  char extra = 0;
  // Exactly two fields must be read; "0/0x" fills `extra` and is refused.
  if (std::sscanf(text.c_str(), "%u/%u%c", &pad, &stream, &extra) != 2)
    throw BoardFileError(node, where, "expected pad/stream such as 0/0, found '" + text + "'");
  if (stream > kMostStream)
    throw BoardFileError(node, where, "stream " + std::to_string(stream) + " is above 63");
  // The pad must exist on this entity and carry the wanted direction flag. This works because the
  // entity's pads are read before its routes.
  if (pad >= entity.pads.size() || !(entity.pads[pad].flags & direction)) {
    throw BoardFileError(node, where,
                         "pad " + std::to_string(pad) + " of '" + entity.name + "' is not a " +
                             (direction == MEDIA_PAD_FL_SINK ? "sink" : "source") + " pad");
  }
  return {pad, stream};
}

// Each route needs both ends, sink on a sink pad and source on a source pad, with streams 0 to 63.
// "active" is optional.
std::vector<RouteDescription> ReadRoutes(const YAML::Node& node, const std::string& where,
                                         const EntityDescription& entity) {
  std::vector<RouteDescription> routes;
  const std::vector<YAML::Node> entries = Sequence(node, where, 256, "256 routes");
  for (size_t i = 0; i < entries.size(); ++i) {
    YamlFields fields(entries[i], Indexed(where, i));
    RouteDescription route;
    std::tie(route.sinkPad, route.sinkStream) =
        ReadRouteEnd(fields.Take("sink", true), fields.Path("sink"), entity, MEDIA_PAD_FL_SINK);
    std::tie(route.sourcePad, route.sourceStream) = ReadRouteEnd(
        fields.Take("source", true), fields.Path("source"), entity, MEDIA_PAD_FL_SOURCE);
    if (fields.Has("active")) route.active = Boolean(fields.Take("active"), fields.Path("active"));
    fields.Finish();
    routes.push_back(route);
  }
  return routes;
}

// Without the key, the entity keeps its default interface. Digit-led text is taken as a raw
// interface type of up to 32 bits.
void ReadInterface(YamlFields& fields, EntityDescription& entity) {
  if (!fields.Has("interface")) return;
  const YAML::Node node = fields.Take("interface");
  const std::string where = fields.Path("interface");
  const std::string text = Text(node, where);
  if (text == "v4l-subdev") {
    entity.interface = EntityDescription::Interface::Subdevice;
  } else if (text == "video") {
    entity.interface = EntityDescription::Interface::Video;
  } else if (text == "none") {
    entity.interface = EntityDescription::Interface::None;
  } else if (!text.empty() && text[0] >= '0' && text[0] <= '9') {
    entity.interface = EntityDescription::Interface::Other;
    entity.interfaceType = static_cast<uint32_t>(Integer(node, where, 0, 0xffffffffLL));
  } else {
    throw BoardFileError(
        node, where, "expected v4l-subdev, video, none or an interface type, found '" + text + "'");
  }
}

EntityDescription::SourceFormat ReadSourceFormat(const YAML::Node& node, const std::string& where) {
  using SourceFormat = EntityDescription::SourceFormat;
  const std::string text = Text(node, where);
  if (text == "independent") return SourceFormat::Independent;
  if (text == "from-sink") return SourceFormat::FromSink;
  if (text == "sink-size") return SourceFormat::SinkSize;
  throw BoardFileError(node, where,
                       "expected independent, from-sink or sink-size, found '" + text + "'");
}

// The fourcc must name a known pixel format with a nonzero bits-per-pixel. The format also needs
// at least one bus code that it is made from.
CapturePixelFormat ReadCaptureFormat(const YAML::Node& node, const std::string& where) {
  YamlFields fields(node, where);
  CapturePixelFormat format;
  const YAML::Node fourcc = fields.Take("fourcc", true);
  const std::string code = Text(fourcc, fields.Path("fourcc"));
  if (!FindPixelFormat(code) || !FindPixelFormat(code)->bitsPerPixel)
    throw BoardFileError(fourcc, fields.Path("fourcc"), "unknown raw pixel format '" + code + "'");
  format.fourcc = FourccCode(code);
  const std::string codesWhere = fields.Path("codes");
  for (const YAML::Node& bus : Sequence(fields.Take("codes", true), codesWhere, 64, "64 bus codes"))
    format.busCodes.push_back(Named(bus, codesWhere, MbusCodeNames(), "bus code"));
  if (format.busCodes.empty())
    throw BoardFileError(node, codesWhere, "a pixel format needs the bus codes it is made from");
  fields.Finish();
  return format;
}

// "multiplanar" and "configures-pipeline" are optional; at least one pixel format is required.
CaptureDescription ReadCapture(const YAML::Node& node, const std::string& where) {
  YamlFields fields(node, where);
  CaptureDescription capture;
  if (fields.Has("multiplanar"))
    capture.multiplanar = Boolean(fields.Take("multiplanar"), fields.Path("multiplanar"));
  if (fields.Has("configures-pipeline"))
    capture.configuresPipeline =
        Boolean(fields.Take("configures-pipeline"), fields.Path("configures-pipeline"));
  const std::string formatsWhere = fields.Path("formats");
  const std::vector<YAML::Node> formats =
      Sequence(fields.Take("formats", true), formatsWhere, 64, "64 pixel formats");
  for (size_t i = 0; i < formats.size(); ++i)
    capture.formats.push_back(ReadCaptureFormat(formats[i], Indexed(formatsWhere, i)));
  if (capture.formats.empty())
    throw BoardFileError(node, formatsWhere, "a capture node needs at least one pixel format");
  fields.Finish();
  return capture;
}

// The order of keys below matters. "node" checks the interface, "routes" checks the pads,
// "source-format" checks the routes, and "capture" checks the interface and pads. Moving a read
// ahead of the one it depends on would check against defaults instead.
EntityDescription ReadEntity(const YAML::Node& node, const std::string& where) {
  YamlFields fields(node, where);
  EntityDescription entity;
  // yaml-cpp counts lines from 0; the +1 gives the line number a reader of the file sees.
  entity.line = node.Mark().line + 1;
  entity.name = Text(fields.Take("name", true), fields.Path("name"));
  // media_v2_entity holds a name in 64 chars, which leaves 63 for text plus the terminator.
  if (entity.name.empty() || entity.name.size() > 63)
    throw BoardFileError(node, fields.Path("name"), "an entity name has 1 to 63 characters");
  if (fields.Has("id"))
    entity.id =
        static_cast<uint32_t>(Integer(fields.Take("id"), fields.Path("id"), 1, kMostObjectId));
  if (fields.Has("function")) {
    entity.function = Named(fields.Take("function"), fields.Path("function"), EntityFunctionNames(),
                            "entity function");
  }
  if (fields.Has("flags"))
    entity.flags = static_cast<uint32_t>(Integer(fields.Take("flags"), fields.Path("flags"), 0, 3));
  ReadInterface(fields, entity);
  if (fields.Has("node")) {
    if (entity.interface != EntityDescription::Interface::Subdevice &&
        entity.interface != EntityDescription::Interface::Video)
      throw BoardFileError(node, fields.Path("node"), "only a sub-device or video node has a node");
    entity.node = static_cast<int>(Integer(fields.Take("node"), fields.Path("node"), 0, 255));
  }
  if (fields.Has("pads")) {
    const std::vector<YAML::Node> pads =
        Sequence(fields.Take("pads"), fields.Path("pads"), kMostPads, "256 pads");
    for (size_t i = 0; i < pads.size(); ++i)
      entity.pads.push_back(ReadPad(pads[i], Indexed(fields.Path("pads"), i)));
  }
  if (fields.Has("routes")) {
    if (entity.interface != EntityDescription::Interface::Subdevice)
      throw BoardFileError(node, fields.Path("routes"), "only a sub-device routes streams");
    entity.routes = ReadRoutes(fields.Take("routes"), fields.Path("routes"), entity);
  }
  if (fields.Has("source-format")) {
    // Routes were read just above, so giving both keys is refused whatever their order in the
    // file.
    if (entity.routes)
      throw BoardFileError(node, fields.Path("source-format"),
                           "a routing sub-device passes formats along its routes");
    entity.sourceFormat =
        ReadSourceFormat(fields.Take("source-format"), fields.Path("source-format"));
  }
  if (fields.Has("capture")) {
    // A capture block needs a video interface and exactly one pad, and that pad must be a sink.
    if (entity.interface != EntityDescription::Interface::Video || entity.pads.size() != 1 ||
        !(entity.pads[0].flags & MEDIA_PAD_FL_SINK))
      throw BoardFileError(node, fields.Path("capture"),
                           "only a video node with one sink pad captures");
    entity.capture = ReadCapture(fields.Take("capture"), fields.Path("capture"));
  }
  fields.Finish();
  return entity;
}

// "<entity name>:<pad index>": the name runs to the last colon.
std::pair<std::string, uint32_t> ReadPadEnd(const YAML::Node& node, const std::string& where) {
  // Splitting at the last colon lets names contain colons: "csi2:rx:1" gives ("csi2:rx", 1). With
  // no colon the index is empty and the text is refused. A colon at position 0 leaves an empty
  // name, which is also refused. At most three digits keep stoul far from overflow.
  const std::string text = Text(node, where);
  const size_t colon = text.rfind(':');
  const std::string index = colon == std::string::npos ? "" : text.substr(colon + 1);
  if (colon == 0 || index.empty() || index.size() > 3 ||
      index.find_first_not_of("0123456789") != std::string::npos)
    throw BoardFileError(node, where, "expected \"entity name:pad\", found '" + text + "'");
  return {text.substr(0, colon), static_cast<uint32_t>(std::stoul(index))};
}

// This is a linear search by exact name. Names are unique because ReadMediaDevice rejects
// duplicates before any link is read.
const EntityDescription& EntityNamed(const std::vector<EntityDescription>& entities,
                                     const std::string& name, const YAML::Node& node,
                                     const std::string& where) {
  for (const EntityDescription& entity : entities) {
    if (entity.name == name) return entity;
  }
  throw BoardFileError(node, where, "no entity named '" + name + "'");
}

// An ancillary link names two entities and no pads, and its flags are fixed. A data link names
// "entity:pad" at each end, checks each pad's direction, and then adds the optional enabled,
// immutable and dynamic flags.
LinkDescription ReadLink(const YAML::Node& node, const std::string& where,
                         const std::vector<EntityDescription>& entities) {
  YamlFields fields(node, where);
  LinkDescription link;
  link.line = node.Mark().line + 1;
  // "ancillary" is read first because it decides how both ends are parsed.
  if (fields.Has("ancillary") && Boolean(fields.Take("ancillary"), fields.Path("ancillary")))
    link.nature = LinkDescription::Nature::Ancillary;
  const YAML::Node source = fields.Take("source", true);
  const YAML::Node sink = fields.Take("sink", true);
  if (link.nature == LinkDescription::Nature::Ancillary) {
    // The kernel's ancillary links are always enabled and immutable.
    link.source =
        EntityNamed(entities, Text(source, fields.Path("source")), source, fields.Path("source"))
            .name;
    link.sink =
        EntityNamed(entities, Text(sink, fields.Path("sink")), sink, fields.Path("sink")).name;
    link.flags = MEDIA_LNK_FL_ENABLED | MEDIA_LNK_FL_IMMUTABLE;
    fields.Finish();
    return link;
  }
  const auto end = [&](const YAML::Node& value, const std::string& at, uint32_t direction,
                       std::string& name, uint32_t& pad) {
    std::tie(name, pad) = ReadPadEnd(value, at);
    const EntityDescription& entity = EntityNamed(entities, name, value, at);
    if (pad >= entity.pads.size() || !(entity.pads[pad].flags & direction)) {
      throw BoardFileError(value, at,
                           "pad " + std::to_string(pad) + " of '" + name + "' is not a " +
                               (direction == MEDIA_PAD_FL_SINK ? "sink" : "source") + " pad");
    }
  };
  // The source end must name a source pad and the sink end a sink pad; a swapped pair is refused.
  end(source, fields.Path("source"), MEDIA_PAD_FL_SOURCE, link.source, link.sourcePad);
  end(sink, fields.Path("sink"), MEDIA_PAD_FL_SINK, link.sink, link.sinkPad);
  const std::pair<const char*, uint32_t> flags[] = {{"enabled", MEDIA_LNK_FL_ENABLED},
                                                    {"immutable", MEDIA_LNK_FL_IMMUTABLE},
                                                    {"dynamic", MEDIA_LNK_FL_DYNAMIC}};
  for (const auto& [key, flag] : flags) {
    if (fields.Has(key) && Boolean(fields.Take(key), fields.Path(key))) link.flags |= flag;
  }
  fields.Finish();
  return link;
}

// Reads the device's identity strings and options, then its entities and then its links. Names and
// ids are checked for duplicates as each entity is added.
MediaDeviceDescription ReadMediaDevice(const YAML::Node& node, const std::string& where) {
  YamlFields fields(node, where);
  MediaDeviceDescription device;
  device.line = node.Mark().line + 1;
  // The limits are the char arrays of media_device_info less one for the terminator: driver 16,
  // model 32, serial 40, bus_info 32. An optional key that is absent gives an empty string.
  const auto text = [&](const char* key, size_t most, bool required) {
    if (!fields.Has(key) && !required) return std::string();
    const YAML::Node value = fields.Take(key, required);
    std::string result = Text(value, fields.Path(key));
    if (result.size() > most) {
      throw BoardFileError(value, fields.Path(key),
                           "longer than the " + std::to_string(most) + " characters it holds");
    }
    return result;
  };
  device.driver = text("driver", 15, true);
  device.model = text("model", 31, true);
  device.serial = text("serial", 39, false);
  device.busInfo = text("bus-info", 31, false);
  if (fields.Has("node"))
    device.node = static_cast<int>(Integer(fields.Take("node"), fields.Path("node"), 0, 255));
  if (fields.Has("controller"))
    device.controller = Boolean(fields.Take("controller"), fields.Path("controller"));
  if (fields.Has("hw-revision")) {
    device.hwRevision = static_cast<uint32_t>(
        Integer(fields.Take("hw-revision"), fields.Path("hw-revision"), 0, 0xffffffffLL));
  }
  if (fields.Has("topology-changes")) {
    device.topologyChanges = static_cast<uint32_t>(
        Integer(fields.Take("topology-changes"), fields.Path("topology-changes"), 0, 1000000));
  }
  const std::string entitiesWhere = fields.Path("entities");
  const std::vector<YAML::Node> entities =
      Sequence(fields.Take("entities", true), entitiesWhere, kMostEntities, "4096 entities");
  std::set<std::string> names;
  std::set<uint32_t> ids;
  for (size_t i = 0; i < entities.size(); ++i) {
    device.entities.push_back(ReadEntity(entities[i], Indexed(entitiesWhere, i)));
    const EntityDescription& entity = device.entities.back();
    if (!names.insert(entity.name).second) {
      throw BoardFileError(entities[i], Indexed(entitiesWhere, i),
                           "entity name '" + entity.name + "' given twice");
    }
    // Entities without an explicit id share 0, so only given ids must be unique.
    if (entity.id != 0 && !ids.insert(entity.id).second) {
      throw BoardFileError(entities[i], Indexed(entitiesWhere, i),
                           "entity id " + std::to_string(entity.id) + " given twice");
    }
  }
  // Links come after all entities, so a link may name any entity, wherever it sits in the list.
  if (fields.Has("links")) {
    const std::string linksWhere = fields.Path("links");
    const std::vector<YAML::Node> links = Sequence(fields.Take("links"), linksWhere);
    for (size_t i = 0; i < links.size(); ++i)
      device.links.push_back(ReadLink(links[i], Indexed(linksWhere, i), device.entities));
  }
  fields.Finish();
  return device;
}

}  // namespace

// Reads up to 64 devices in file order, each with its indexed path for errors.
std::vector<MediaDeviceDescription> ReadMediaDevices(const YAML::Node& node,
                                                     const std::string& where) {
  std::vector<MediaDeviceDescription> devices;
  const std::vector<YAML::Node> entries = Sequence(node, where, 64, "64 media devices");
  for (size_t i = 0; i < entries.size(); ++i)
    devices.push_back(ReadMediaDevice(entries[i], Indexed(where, i)));
  return devices;
}

}  // namespace ox::virt
