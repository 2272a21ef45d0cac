#pragma once
// The enable query for the table interfaces that lack one (the RF 10 dB and
// 20 dB attenuator tables): it comes after the interface's own slots, so
// that CalibTable fills it from the file framework and the interface's slot
// order stays as it is.
namespace VYXBexel_API {

template <class Interface>
class InterfaceEnableQuery : public Interface {
public:
    // The table's enable flag (CalibConstantBase::GetEnable).
    virtual bool GetEnable() = 0;
};

}  // namespace VYXBexel_API
