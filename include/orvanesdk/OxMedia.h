// The board's media graph (namespace libCamera) and the board it runs on.
//
// A MediaDevice reads a media controller's whole graph in one pass
// (populate) into plain objects: entities (sensors, CSI-2 receivers,
// crossbars, ISPs, capture nodes), their pads, and the data links between
// pads. Callers walk those objects, find the sensor upstream of a capture
// node, read a sub-device's routing table, read and set pad formats and set
// links up.
//
//   libCamera::MediaDevice media("/dev/media0");
//   if (media.populate() == 0) {
//     libCamera::MediaEntity* capture = media.getEntityByName("mxc_isi.0.capture");
//     int sensorId = media.getSensorEntityIdxByEntity("zeps", capture);
//   }
//   media.release();
//
// Every object of a graph belongs to its MediaDevice: the pointers a caller
// holds are valid until the device is cleared, populated again or
// destroyed. The model prints its few diagnostics on standard output and
// standard error, not through the SDK's logger.
#pragma once

#include <linux/media.h>
#include <linux/v4l2-mediabus.h>
#include <linux/v4l2-subdev.h>
#include <orvanesdk/OxExport.h>
#include <orvanesdk/OxSubdevRoute.h>
#include <orvanesdk/OxTypes.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

// --- the board -----------------------------------------------------------------

/// The system on chip, from the device tree's compatible property. Jetson,
/// TI and Intel boards read PLATFORM_OTHER; their media family tells them.
enum PlatformType : int {
  PLATFORM_OTHER = 0,
  PLATFORM_IMX95 = 1,
  PLATFORM_IMX93 = 2,
  PLATFORM_IMX8MM = 3,
  PLATFORM_IMX8MP = 4,
  PLATFORM_IMX8MQ = 5,
  PLATFORM_RPI4 = 6,
  PLATFORM_RPI5 = 7,
};

/// The capture hardware of a media device, from its model name.
enum MediaFamily : int {
  MEDIA_FAMILY_TI = 0,      ///< "TI-CSI2RX"
  MEDIA_FAMILY_NXP = 1,     ///< "FSL Capture Media Device"
  MEDIA_FAMILY_JETSON = 2,  ///< "NVIDIA Tegra Video Input Device"
  MEDIA_FAMILY_IPU6 = 3,    ///< "ipu6"
  MEDIA_FAMILY_RPI = 4,     ///< "rp1-cfe" or "unicam"
  MEDIA_FAMILY_NONE = 5,    ///< no media device chosen
};

/// The capture media device of the board.
struct media_info {
  std::string path;                ///< such as /dev/media0; empty until one is chosen
  int family = MEDIA_FAMILY_NONE;  ///< a MediaFamily
};

/// The board from /sys/firmware/devicetree/base/compatible (every string of
/// the property); PLATFORM_OTHER when it cannot be read. Read at each call.
ORVANESDK_API int GetPlatform();
/// The kernel release (such as 5.15.148-tegra), or "" after logging why.
ORVANESDK_API std::string GetKernelVersion();
/// Whether the kernel release is 6.6 or later; false when it cannot be
/// read or does not begin with a major and a minor number.
ORVANESDK_API bool IsKernel66OrLater();
/// Chooses the board's capture media device: the first /dev/mediaN (in byte
/// order of the path) that opens for reading and writing, populates, and
/// whose model names a MediaFamily. 0 with `info` filled, or -1 with `info`
/// untouched.
ORVANESDK_API int OxGetMediaDevice(media_info& info);
/// Renders Graphviz DOT text as a PNG image at `pngPath` with the machine's
/// `dot` program (package graphviz). 0, or -1 after logging why.
ORVANESDK_API int OxRenderGraphviz(const std::string& dot, const std::string& pngPath);

// --- the media graph -------------------------------------------------------------

namespace libCamera {

class MediaDevice;
class MediaEntity;
class MediaPad;
class MediaLink;

/// What entities, pads and links have in common: the device that owns them
/// and the kernel's id of the graph object.
class ORVANESDK_API MediaObject {
 public:
  virtual ~MediaObject();
  MediaObject(const MediaObject&) = delete;
  MediaObject& operator=(const MediaObject&) = delete;

  MediaDevice* dev;
  uint32_t id;

 protected:
  MediaObject(MediaDevice* dev, uint32_t id) : dev(dev), id(id) {}
};

/// One entity of the graph and the device node of its interface.
class ORVANESDK_API MediaEntity : public MediaObject {
 public:
  enum class Type {
    Invalid = 0,          ///< an interface of a kind not handled here
    MediaEntity = 1,      ///< no interface
    V4L2Subdevice = 2,    ///< a V4L2 sub-device node
    V4L2VideoDevice = 3,  ///< a V4L2 video node
  };

  /// From the kernel's record of the entity and of its interface (null:
  /// none). A V4L2 interface's device node is looked up under /dev.
  MediaEntity(MediaDevice* dev, const media_v2_entity* entity, const media_v2_interface* iface);
  ~MediaEntity() override;

  MediaPad* getPadByIndex(unsigned index) const;
  MediaPad* getPadById(unsigned id) const;
  /// Takes `path` (a name under /dev, or a path in /dev) as the entity's
  /// device node if it opens for reading and writing; 0, or the negated
  /// errno (-EINVAL for a path outside /dev).
  int setDeviceNode(const std::string& path);
  /// The name under /dev of the character device `major`:`minor` (for a
  /// symbolic link, its target), or "" when there is none.
  std::string getDeviceNodeName(unsigned major, unsigned minor);
  void addPad(MediaPad* pad);
  void addAncillaryEntity(MediaEntity* entity);

  std::string name;
  uint32_t function = 0;  ///< MEDIA_ENT_F_*
  Type type = Type::MediaEntity;
  std::string deviceNode;  ///< such as video0 or v4l-subdev3; "" when none was found
  uint32_t major = 0;
  uint32_t minor = 0;
  std::vector<MediaPad*> pads;                  ///< in the kernel's order
  std::vector<MediaEntity*> ancillaryEntities;  ///< lens and flash of a sensor
};

/// One pad of an entity and the data links that start or end there.
class ORVANESDK_API MediaPad : public MediaObject {
 public:
  MediaPad(MediaDevice* dev, uint32_t id, uint32_t index, MediaEntity* entity, uint32_t flags)
      : MediaObject(dev, id), index(index), entity(entity), flags(flags) {}
  ~MediaPad() override;

  void addLink(MediaLink* link);

  uint32_t index;
  MediaEntity* entity;
  uint32_t flags;  ///< MEDIA_PAD_FL_SINK 0x1, MEDIA_PAD_FL_SOURCE 0x2
  std::vector<MediaLink*> links;
};

/// A data link from a source pad to a sink pad.
class ORVANESDK_API MediaLink : public MediaObject {
 public:
  MediaLink(MediaDevice* dev, uint32_t id, MediaPad* source, MediaPad* sink, uint32_t flags)
      : MediaObject(dev, id), source(source), sink(sink), flags(flags) {}
  ~MediaLink() override;

  /// Enables or disables the link in the kernel; the flags change only when
  /// it agrees. 0, or the negated errno.
  int setEnabled(bool enable);

  MediaPad* source;
  MediaPad* sink;
  uint32_t flags;  ///< MEDIA_LNK_FL_ENABLED 0x1, MEDIA_LNK_FL_IMMUTABLE 0x2
};

/// Hash of a (major, minor) device-number pair.
struct ORVANESDK_API pair_hash {
  std::size_t operator()(const std::pair<unsigned, unsigned>& numbers) const;
};

/// One media device and its graph.
class ORVANESDK_API MediaDevice {
 public:
  explicit MediaDevice(const std::string& deviceNode);
  /// Closes the node if it is still open and frees the graph.
  ~MediaDevice();
  MediaDevice(const MediaDevice&) = delete;
  MediaDevice& operator=(const MediaDevice&) = delete;

  /// Reads the device information and the whole graph. 0; -16 when this
  /// object holds the node open already; the negated errno of a failed
  /// open; -22 for any later failure (the graph is then empty).
  int populate();
  /// Opens the node for reading and writing (-16 when already open, else 0
  /// or the negated errno) / closes it.
  int open();
  int close();
  /// Opens the node and keeps it open; false if already acquired or the
  /// node does not open.
  bool acquire();
  /// Closes the node and gives up the acquisition.
  int release();
  /// A non-blocking exclusive lock on the open node; false when the node is
  /// not open or another process holds the lock / releases it.
  bool lock();
  int unlock();

  MediaEntity* getEntityByName(const std::string& name) const;
  MediaEntity* getEntityById(int id) const;
  MediaEntity* getEntityByVideoNode(const int& major, const int& minor) const;
  /// Maps each device path in `nodes` (such as /dev/video2) to the video
  /// node entity with the same device numbers; paths without one are left
  /// out.
  std::unordered_map<std::string, MediaEntity*> getEntityByVideoNodes(
      const std::set<std::string>& nodes);

  /// The link from `source` to `sink`; null if none.
  MediaLink* link(const MediaPad* source, const MediaPad* sink);
  MediaLink* link(const MediaEntity* source, unsigned sourceIdx, const MediaEntity* sink,
                  unsigned sinkIdx);
  MediaLink* link(const std::string& sourceName, unsigned sourceIdx, const std::string& sinkName,
                  unsigned sinkIdx);
  /// Sets the link's flags in the kernel (the node is opened for the
  /// request when it is not open); 0 or the negated errno.
  int setupLink(const MediaLink* link, unsigned flags);
  /// Disables every link that is not immutable; stops at the first error.
  int disableLinks();

  /// Reads the format of `pad`, `stream` of the entity's sub-device; 0, or
  /// the negated errno. Says which node it reads on standard output.
  int v4l2_subdev_get_format(MediaEntity* entity, v4l2_mbus_framefmt* out, unsigned pad,
                             unsigned stream, v4l2_subdev_format_whence which);
  /// The same without a word on standard output, for tools that print the
  /// graph.
  int getPadFormat(const MediaEntity* entity, v4l2_mbus_framefmt* out, unsigned pad,
                   unsigned stream, v4l2_subdev_format_whence which) const;
  /// Sets `format`'s size and bus code (from its image format) on a pad.
  /// 0, -1 when the node does not open, or the negated errno.
  int v4l2_subdev_set_format(MediaEntity* entity, OxFormat format, unsigned pad, unsigned stream,
                             v4l2_subdev_format_whence which);
  /// Reads the active routing table. On success `*routes` is an array of
  /// `*count` routes from calloc() that the caller frees with free(); null
  /// and 0 for an empty table. Otherwise a negative errno.
  int v4l2_subdev_get_routing(MediaEntity* entity, v4l2_subdev_route** routes, unsigned* count);

  /// Walk 1: the id of the first entity upstream of `start` (through every
  /// link, depth first) whose name matches the ECMAScript pattern; -1.
  int getSensorEntityIdxByEntity(const std::string& pattern, MediaEntity* start);
  /// Walk 2: the same through the sub-devices' routes; -1, also at a
  /// sub-device whose routes cannot be read.
  int getSendorEntityIdByRoute(const std::string& pattern, MediaEntity* start);
  /// Walk 3: follows the routes as walk 2 and sets `format` on both sides
  /// of every route it follows and on the matching entity's pad 0; 0 or -1.
  int setFormatbyEntityID(const std::string& pattern, MediaEntity* start, OxFormat format);

  std::unordered_set<uint32_t> visitedEntities;  ///< of the walk under way
  std::string driver;
  std::string deviceNode;  ///< such as /dev/media0
  std::string model;
  uint32_t version = 0;
  uint32_t hwRevision = 0;
  int fd = -1;
  bool valid = false;
  bool acquired = false;
  std::map<uint32_t, std::unique_ptr<MediaObject>> objects;  ///< owns the graph
  std::vector<MediaEntity*> entities;                        ///< in topology order

 private:
  friend class MediaEntity;
  struct Topology;
  struct RouteWalk;
  struct DeviceNodeIndex;

  int populateEntities(const Topology& topology);
  int populatePads(const Topology& topology);
  int populateLinks(const Topology& topology);
  bool addObject(std::unique_ptr<MediaObject>& object);
  MediaObject* object(uint32_t id) const;
  const media_v2_interface* findInterface(const Topology& topology, uint32_t entityId) const;
  void clear();
  int getSensorEntityIdxByEntityHelper(const RouteWalk& walk, MediaEntity* entity);
  int getSendorEntityIdByRouteHelper(const RouteWalk& walk, MediaEntity* entity, uint32_t padId,
                                     int64_t stream);
  int setFormatbyEntityIDHelper(const RouteWalk& walk, MediaEntity* entity, uint32_t padId,
                                int64_t stream);

  // The device nodes of /dev, read once while populating.
  std::unique_ptr<DeviceNodeIndex> nodeIndex;
};

/// The device numbers of the character device at `path`: 0, or -1 after
/// saying why on standard error.
ORVANESDK_API int get_char_device(const char* path, unsigned* major, unsigned* minor);
/// "Invalid", "MediaEntity", "V4L2Subdevice", "V4L2VideoDevice", or
/// "Unknown".
ORVANESDK_API std::string mediaEntityTypeToString(MediaEntity::Type type);

}  // namespace libCamera
