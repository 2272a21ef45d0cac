#pragma once
// Forward declarations of the signal-processing library's containers and
// filter objects that the device-layer interfaces pass by reference or pointer,
// so that the interface headers do not pull in the library's headers.

namespace DSPL {

template <class T>
class BaseVector;
template <class T>
class BaseMatrix;

class VecReal32;
class VecReal64;
class VecCplx32;
class VecCplx64;
class VecUInt8;
class VecInt16;
class VecInt32;
class VecUInt32;
class MatReal32;
class MatReal64;

class SFIRFilter;

}  // namespace DSPL
