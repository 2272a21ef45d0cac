/*
 * Keeps a group's frames in a reference-counted byte buffer and hands out its raw pointer, which
 * stays valid only while some owner still holds the buffer.
 */
#include "api/usb/BasicFrame.h"

#include <utility>

namespace VYX_API {

BasicFrame::BasicFrame(std::shared_ptr<std::uint8_t[]> buffer, std::int32_t framesPerGroup)
    : IFrame(framesPerGroup), m_buffer(std::move(buffer)) {}

// A zero or negative count allocates a zero-length array, while the base class still gets the
// count as passed.
BasicFrame::BasicFrame(std::int32_t framesPerGroup)
    : BasicFrame(std::shared_ptr<std::uint8_t[]>(
                     new std::uint8_t[static_cast<std::size_t>(framesPerGroup > 0 ? framesPerGroup : 0) *
                                      FRAME_BYTES]()),
                 framesPerGroup) {}

std::uint8_t* BasicFrame::GetData() { return m_buffer.get(); }

}  // namespace VYX_API
