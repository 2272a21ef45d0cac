#pragma once
// The system's message for an error number, in place of the message table
// the libraries were written against.
#include <string>

namespace vyx::os {

std::string errorText(int err);

}  // namespace vyx::os
