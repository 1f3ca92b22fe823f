/*
 * Saves captured frames as files and writes any byte buffer to a file that appears only once
 * complete. SaveFrame chooses by ImageKind: raw files, and MJPG frames saved as JPEG, go straight
 * to WriteBytes; every other case runs through a one-frame GStreamer pipeline that Encode builds
 * from the caps SourceCaps makes, and the encoded bytes then go to WriteBytes. The unique_ptr
 * deleters release the pipeline, its named elements and the pulled sample on every return path.
 */
#include "ImageFile.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "Names.h"
#include "Text.h"

namespace oxcam {
namespace {

template <typename T>
struct GstUnref {
  void operator()(T* object) const { gst_object_unref(object); }
};
struct SampleUnref {
  void operator()(GstSample* sample) const { gst_sample_unref(sample); }
};
using ElementPtr = std::unique_ptr<GstElement, GstUnref<GstElement>>;
using SamplePtr = std::unique_ptr<GstSample, SampleUnref>;

// The caps the camera's frame is described by.
std::string SourceCaps(const OxFormat& format) {
  // framerate=0/1 is GStreamer's way of describing a frame with no fixed rate, which suits a
  // single still.
  const std::string size = ",width=" + std::to_string(format.width) +
                           ",height=" + std::to_string(format.height) + ",framerate=0/1";
  if (format.format == OX_IMAGE_FORMAT_MJPG) return "image/jpeg" + size;
  return std::string("video/x-raw,format=") + GstFormatName(format.format) + size;
}

// Runs appsrc ! <converter> ! appsink on one frame and returns the encoded image.
std::string Encode(const OxFormat& format, const std::vector<uint8_t>& frame,
                   const std::string& converter, std::vector<uint8_t>& encoded) {
  // GStreamer is initialised on first use, without command-line arguments.
  if (!gst_is_initialized()) gst_init(nullptr, nullptr);
  const std::string description = "appsrc name=source caps=\"" + SourceCaps(format) + "\" ! " +
                                  converter + " ! appsink name=sink sync=false";
  GError* error = nullptr;
  ElementPtr pipeline(gst_parse_launch(description.c_str(), &error));
  // On this return the ElementPtr frees whatever pipeline gst_parse_launch did return.
  if (error) {
    std::string message = error->message;
    g_error_free(error);
    return "cannot build the image encoder: " + message;
  }
  // gst_bin_get_by_name hands back new references, which these ElementPtrs release.
  ElementPtr source(gst_bin_get_by_name(GST_BIN(pipeline.get()), "source"));
  ElementPtr sink(gst_bin_get_by_name(GST_BIN(pipeline.get()), "sink"));
  gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);

  GstBuffer* buffer = gst_buffer_new_memdup(frame.data(), frame.size());
  gst_app_src_push_buffer(GST_APP_SRC(source.get()), buffer);  // takes the buffer
  // One buffer followed by end-of-stream lets the pipeline finish after exactly one image.
  gst_app_src_end_of_stream(GST_APP_SRC(source.get()));
  // Waits at most ten seconds; a frame the converter cannot handle yields no sample, and the error
  // below is returned.
  SamplePtr sample(gst_app_sink_try_pull_sample(GST_APP_SINK(sink.get()), 10 * GST_SECOND));
  gst_element_set_state(pipeline.get(), GST_STATE_NULL);
  if (!sample) return "the image encoder produced nothing (is the frame complete?)";

  GstMapInfo map;
  GstBuffer* image = gst_sample_get_buffer(sample.get());
  // Mapped only to copy the bytes out, and unmapped before the sample is released.
  if (!image || !gst_buffer_map(image, &map, GST_MAP_READ)) return "cannot read the image";
  encoded.assign(map.data, map.data + map.size);
  gst_buffer_unmap(image, &map);
  return {};
}

}  // namespace

std::string WriteBytes(const std::string& path, const uint8_t* data, size_t length) {
  const std::filesystem::path target(path);
  // The partial file sits in the target's directory so that the rename stays within one file
  // system; its name starts with a dot and holds the process ID, e.g. /tmp/a.png is written as
  // /tmp/.a.png.1234.partial.
  const std::filesystem::path partial =
      target.parent_path() /
      ("." + target.filename().string() + "." + std::to_string(getpid()) + ".partial");
  std::ofstream file(partial, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(length));
  file.close();
  std::error_code renamed;
  // The rename runs only if the write and the close succeeded; on any failure the partial file is
  // removed and the target is left as it was.
  if (file) std::filesystem::rename(partial, target, renamed);
  if (file && !renamed) return {};
  const std::string reason = file ? renamed.message() : std::strerror(errno);
  std::error_code ignored;
  std::filesystem::remove(partial, ignored);
  return "cannot write " + path + ": " + reason;
}

const char* const kImageExtensions =
    ".png, .jpg, .jpeg (an image), .raw or .yuv (the frame's bytes)";

std::optional<ImageKind> ImageKindOf(const std::string& path) {
  // Lowercased first, so ".PNG" and ".Jpeg" match too; a name with none of the known extensions
  // gives nullopt.
  const std::string name = Lowercase(path);
  if (EndsWith(name, ".png")) return ImageKind::Png;
  if (EndsWith(name, ".jpg") || EndsWith(name, ".jpeg")) return ImageKind::Jpeg;
  if (EndsWith(name, ".raw") || EndsWith(name, ".yuv")) return ImageKind::Raw;
  return std::nullopt;
}

std::string SaveFrame(const std::string& path, ImageKind kind, const OxFormat& format,
                      const std::vector<uint8_t>& frame) {
  const bool mjpg = format.format == OX_IMAGE_FORMAT_MJPG;
  // Raw files take the bytes as delivered, and an MJPG frame already holds JPEG data, so neither
  // case is re-encoded.
  if (kind == ImageKind::Raw || (kind == ImageKind::Jpeg && mjpg)) {
    return WriteBytes(path, frame.data(), frame.size());
  }
  const std::string converter =
      kind == ImageKind::Png ? std::string(mjpg ? "jpegdec ! " : "") + "videoconvert ! pngenc"
                             : "videoconvert ! jpegenc";
  std::vector<uint8_t> encoded;
  std::string error = Encode(format, frame, converter, encoded);
  return error.empty() ? WriteBytes(path, encoded.data(), encoded.size()) : error;
}

}  // namespace oxcam
