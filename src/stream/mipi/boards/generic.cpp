// Boards without a pipeline of their own (i.MX, Raspberry Pi and any other):
// the capture node through v4l2src, as on TI boards.
#include "stream/mipi/MIPICameraStreamer.h"

int MIPICameraStreamer::GenericSetFormat(OxFormat format) {
  return TISetFormat(format);
}
