#pragma once
// A value with a changed flag: the device manager keeps centre frequency,
// reference level and IQ bandwidth in them so that unchanged settings are not
// written again and pending ones are applied at the next run. Writers call
// SetChanged when the new value differs; users test IsChanged, act, then
// ClearChanged.

namespace VYX_API {

class CachedValueBase {
 public:
  virtual ~CachedValueBase() = default;
  virtual bool IsChanged() { return m_changed; }
  virtual void ClearChanged() { m_changed = false; }
  virtual void SetChanged() { m_changed = true; }

 protected:
  bool m_changed = true;  // a new value is unknown and pending
};

}  // namespace VYX_API
