// Streamer of a MIPI CSI-2 camera. Setting a format prepares the media-
// controller pipeline between sensor and capture node where the board
// needs it (sub-device pad formats, along routes on the boards that route
// streams), then builds the board's GStreamer pipeline from the capture
// node to an application sink. Frames are handed over as copies or, where
// the capture driver exports its buffers, as DMA-buf descriptors.
//
// The format list comes from the sensor sub-device or the capture node,
// by board; see GetFormatList.
#pragma once

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <linux/v4l2-mediabus.h>
#include <orvanesdk/OxMedia.h>

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/UniqueFd.h"
#include "stream/AppSinkPipeline.h"
#include "stream/CameraStreamer.h"

class MIPICameraStreamer : public CameraStreamer {
 public:
  explicit MIPICameraStreamer(const cameraInfo& info);
  ~MIPICameraStreamer() override;
  MIPICameraStreamer(const MIPICameraStreamer&) = delete;
  MIPICameraStreamer& operator=(const MIPICameraStreamer&) = delete;

  using CameraStreamer::GetImage;
  int GetImage(uint8_t* buffer, size_t capacity, int* size, uint16_t timeoutMs) override;
  // Hands out the next frame as a new DMA-buf descriptor owned by the
  // caller, who gives it back with ReleaseImageFd. The frame's memory is
  // not held for the caller: once a newer frame arrives, the pipeline may
  // fill it again.
  int GetImageFd(int* fd, uint16_t timeoutMs) override;
  // Closes a descriptor this streamer handed out and that was not given
  // back yet; any other number is refused, so that a descriptor given back
  // twice, or never handed out, cannot close a file of somebody else's
  // that has taken its number.
  int ReleaseImageFd(int fd) override;
  int GetFormatList(std::vector<OxFormat>& list) override;
  int SetFormat(OxFormat format) override;
  int StartStreaming() override;
  int StopStreaming() override;

  // The sensor's media-bus format for `format`: its size, progressive,
  // sRGB with BT.601 full range, and the bus code the sensor offers for
  // the image format (else its first code).
  int ConvertV4L2Format(OxFormat format, v4l2_mbus_framefmt& out);

  // Pipelines, by the camera's media family; 0 with the pipeline built
  // and not yet playing, or -1.
  int TISetFormat(OxFormat format);
  int GenericSetFormat(OxFormat format);
  int JetsonSetFormat(OxFormat format);
  int IntelSetFormat(OxFormat format);

  // Sub-device preparation, by board; 0 or -1.
  int SetIMX8MMFormat(OxFormat format);
  int SetIMX66ActiveFormat(OxFormat format);
  int SetRaspberryPiActiveFormat(OxFormat format);
  int SetActiveRouteFormat(std::string node, v4l2_mbus_framefmt fmt, int pad, int stream);
  void SetIMX66ActiveFormatHelper(v4l2_mbus_framefmt fmt, libCamera::MediaEntity* entity,
                                  std::set<libCamera::MediaEntity*>& visited,
                                  OX_IMAGE_FORMAT format, int pad, int stream);

  // The formats of i.MX95 and i.MX93 boards: every size and rate the
  // sensor offers in every pixel format of the capture node.
  int GetIMX66FormatList(std::vector<OxFormat>& list);

  // The Intel IPU6 sensor map: sensor key ("zeps-ar0234-2") to the index
  // the Intel camera source takes as its device name.
  int CreateIPUCameraMapFromXML();
  int GetDeviceNameFromIPUCameraMap(const std::string& deviceName, int i2cIndex);

  // Application-sink callbacks, run on GStreamer's streaming thread; the
  // user data is the streamer.
  static GstFlowReturn OnNewSample(GstAppSink* sink, gpointer user);
  static GstFlowReturn OnNewPreroll(GstAppSink* sink, gpointer user);
  static void OnEOS(GstAppSink* sink, gpointer user);

 private:
  int GetV4L2SubdevFormatList(std::vector<OxFormat>& list);
  int GetGenericFormatList(std::vector<OxFormat>& list);
  // ConvertV4L2Format, saying when it fails; 0 or -1.
  int ConvertFormat(OxFormat format, v4l2_mbus_framefmt& fmt);
  // The sensor's format for `format` in `fmt`, set on the sensor; 0, or -1
  // after saying why.
  int SetSensorActiveFormat(OxFormat format, v4l2_mbus_framefmt& fmt);
  // Reads the board and its kernel's generation, which decide the format
  // list and the preparation.
  void DetectBoard();
  // The prepared sub-devices, or -1 when the board's preparation failed.
  int PrepareSubdevices(OxFormat format);
  // An empty pipeline named as every MIPI pipeline is.
  static ox::gst::ElementPtr NewPipeline();
  // Builds source ! capsfilter ! sink for the TI, Intel and generic chains.
  int BuildCaptureChain(ox::gst::ElementPtr source, const OxFormat& format);
  // Finishes a built pipeline: the sink's settings, the elements added and
  // linked in order; 0 with the pipeline adopted, or -1.
  int AdoptChain(ox::gst::ElementPtr newPipeline, std::vector<ox::gst::ElementPtr> chain);
  // Answers whether a frame can be waited for (OX_FRAME_OK) and waits for
  // it; the frame comes with a reference of the caller's own.
  int NextFrame(OxCallSite site, uint16_t timeoutMs, ox::gst::SamplePtr& sample);

  ox::platform::UniqueFd videoFd;   // the capture node
  ox::platform::UniqueFd sensorFd;  // the sensor sub-device
  ox::stream::AppSinkPipeline pipeline;
  std::map<std::string, int> ipuCameraMap;
  int platform = 0;  // the board, once detected
  bool kernel66 = false;
  bool boardDetected = false;
  std::mutex handedOutMutex;
  std::set<int> handedOut;  // descriptors with the caller; guarded by handedOutMutex
};
