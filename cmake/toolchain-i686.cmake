# The 32-bit (i686) build on an x86-64 Debian machine: the cross compiler of
# the same GCC release as the 64-bit build and the i386 multiarch libraries
# (scripts/test.sh --arch=i686 installs both).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)

set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)

# SSE2 arithmetic in place of x87 (whose excess precision gives other
# results than the 64-bit build), and 64-bit file offsets and time, so
# recordings pass 2 GiB and time tags pass 2038.  Libraries whose interface
# still carries the 32-bit time_t are bridged at their boundary
# (hostutil/zipFile.cpp, platform/usbkit/LibusbBackend.cpp).
set(_vyx_i686_flags "-msse2 -mfpmath=sse -D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64")
set(CMAKE_C_FLAGS_INIT "${_vyx_i686_flags}")
set(CMAKE_CXX_FLAGS_INIT "${_vyx_i686_flags}")

# The machine runs the build's 32-bit programs itself (IA32 emulation): the
# build steps that run a program of the build (the design programs'
# generators) and the tests' discovery run them directly, through a launcher
# that adds nothing.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/env)

# The cross compiler looks for lld beside itself only: a folder of the build
# holds the link to it, so the fast linker serves this build too.
if(EXISTS /usr/bin/ld.lld)
  set(_vyx_i686_ld "${CMAKE_BINARY_DIR}/i686-linker")
  file(MAKE_DIRECTORY "${_vyx_i686_ld}")
  file(CREATE_LINK /usr/bin/ld.lld "${_vyx_i686_ld}/ld.lld" SYMBOLIC)
  foreach(_kind EXE SHARED MODULE)
    set(CMAKE_${_kind}_LINKER_FLAGS_INIT "-B${_vyx_i686_ld}/")
  endforeach()
endif()

# Libraries and headers come from the machine's i386 multiarch folders; the
# cross compiler's own folder holds the C library it was built against.
set(CMAKE_FIND_ROOT_PATH /usr/i686-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# pkg-config reads the i386 .pc files only, never the amd64 ones.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
