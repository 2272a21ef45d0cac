/*
 * Keeps non-owning pointers to the manager and RF control, which must outlive the object.
 */
#include "devices/common/DiagnosticsBase.h"

namespace VYX_API {

DiagnosticsBase::DiagnosticsBase(DataManagerBase& manager, RFControlBase& rfControl)
    : m_manager(&manager), m_rfControl(&rfControl) {}

DiagnosticsBase::~DiagnosticsBase() = default;

}  // namespace VYX_API
