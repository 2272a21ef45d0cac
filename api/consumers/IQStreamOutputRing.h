#pragma once
// The IQ stream's output ring: complex samples between the final stage and
// their one reader (the client's read-out or the file writer).
//
// The ring holds the samples in the form the run delivers when that form is
// narrower than the processing's: for int16 output the final stage rounds
// and saturates each block as it stores it, so that the ring moves half the
// bytes and the reader hands them on as they are.  Every other output form
// is held as complex float (int32 output is as wide as float and is
// truncated on the way out).  Counts, sizes and positions are in complex
// samples whatever the form.
//
// Like CircularBuffer, the ring has no lock of its own: its owner serialises
// the operations, one thread storing and one reading.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "api/consumers/CircularBuffer.h"
#include "sigcore/infra/Cplx.h"
#include "sigcore/infra/TargetLib.h"

namespace VYX_API {

class IQStreamOutputRing {
 public:
  enum class Form { Float, Int16 };

  // usable: the ring's size in samples.  A size that cannot be allocated
  // raises std::bad_alloc.
  IQStreamOutputRing(std::int32_t usable, Form form) {
    if (form == Form::Int16) {
      m_int16 = std::make_unique<CircularBuffer<DSPL::Cplx16>>(usable);
    } else {
      m_float = std::make_unique<CircularBuffer<DSPL::Cplx32>>(usable);
    }
  }

  Form GetForm() const { return m_int16 ? Form::Int16 : Form::Float; }
  // Bytes of one stored complex sample.
  std::size_t SampleBytes() const { return m_int16 ? sizeof(DSPL::Cplx16) : sizeof(DSPL::Cplx32); }

  std::int32_t Count() const { return m_int16 ? m_int16->Count() : m_float->Count(); }
  std::int32_t Space() const { return m_int16 ? m_int16->Space() : m_float->Space(); }
  std::int32_t Capacity() const { return m_int16 ? m_int16->Capacity() : m_float->Capacity(); }
  void Clear() { m_int16 ? m_int16->Clear() : m_float->Clear(); }
  void Skip(std::int32_t n) { m_int16 ? m_int16->Skip(n) : m_float->Skip(n); }

  // For the ring's one writer: puts the n samples of block, in the ring's
  // form, into the free slots behind the newest without storing them;
  // Commit(n) stores them (see CircularBuffer::FillFree).  False (and
  // nothing put) when n <= 0 or n > Space().
  bool FillFree(const DSPL::Cplx32* block, std::int32_t n) {
    if (m_int16) {
      return m_int16->FillFree(n, [block](DSPL::Cplx16* slots, std::int32_t done, std::int32_t count) {
        DSPL::TargetLib::Convert_32f16s(reinterpret_cast<const float*>(block + done), reinterpret_cast<short*>(slots),
                                        2 * count, DSPL::TargetLib::ConvertRoundNearest, 0);
      });
    }
    return m_float->FillFree(n, [block](DSPL::Cplx32* slots, std::int32_t done, std::int32_t count) {
      std::memcpy(static_cast<void*>(slots), block + done, static_cast<std::size_t>(count) * sizeof(DSPL::Cplx32));
    });
  }
  bool Commit(std::int32_t n) { return m_int16 ? m_int16->Commit(n) : m_float->Commit(n); }

  // Hands the n oldest samples in place to
  // visit(const void* slots, samplesDone, count), in at most two pieces,
  // without removing them; false (and nothing visited) when n <= 0 or fewer
  // than n are stored.
  template <typename Visit>
  bool VisitOldest(std::int32_t n, Visit visit) const {
    auto piece = [&visit](const auto* slots, std::int32_t done, std::int32_t count) {
      visit(static_cast<const void*>(slots), done, count);
    };
    return m_int16 ? m_int16->VisitOldest(n, piece) : m_float->VisitOldest(n, piece);
  }

 private:
  // Exactly one of the two is made.
  std::unique_ptr<CircularBuffer<DSPL::Cplx32>> m_float;
  std::unique_ptr<CircularBuffer<DSPL::Cplx16>> m_int16;
};

}  // namespace VYX_API
