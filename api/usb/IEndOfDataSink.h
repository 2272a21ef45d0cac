#pragma once
// A consumer that holds part of the data back until more arrives (a stream
// that processes whole blocks) and must be told when no more will come: the
// end of a played-back recording.  The producer thread calls EndOfData once
// the last frames of the data were handed out, and then waits while
// EndOfDataPending is true before it reports the end (the replay-complete
// flag and the client's completed callback), so that a client that reads
// until the end is reported gets every sample.  The device manager registers
// the sink with the producer.
namespace VYX_API {

class IEndOfDataSink {
 public:
  virtual ~IEndOfDataSink() = default;
  // Producer thread, after the last frame; no frame follows unless the
  // source starts again.
  virtual void EndOfData() = 0;
  // True while the data up to the end are still on their way to where the
  // client takes them; false once they are there, or when the sink stopped,
  // threw them away or was not taking data.
  virtual bool EndOfDataPending() = 0;
};

}  // namespace VYX_API
