// A frame taken through the DMA-buf descriptor the SDK hands out: the
// descriptor is mapped, the frame's bytes copied out, the mapping undone and
// the descriptor given back.
#pragma once

#include <orvanesdk/OxTypes.h>

#include <cstdint>
#include <memory>
#include <vector>

class OxCamera;

namespace oxcam {

// Pulls the next frame with OxGetImageFd into `frame` (at most `frameSize`
// bytes of the buffer: a buffer may be larger than the frame it holds) and
// releases the descriptor. An OX_FRAME_RESULT; OX_FRAME_ERROR when the
// descriptor cannot be mapped.
int PullDmabufFrame(const std::shared_ptr<OxCamera>& camera, size_t frameSize,
                    std::vector<uint8_t>& frame);

}  // namespace oxcam
