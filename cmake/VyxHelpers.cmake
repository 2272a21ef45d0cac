# Build helpers shared by every library of the project.
#
# Sources are picked up by folder: every *.cpp / *.c directly inside the
# listed folders belongs to the target, so adding a class means adding its
# header/source pair and nothing else.

# Test processes open the log mutex under VYX_IPC_PREFIX when the libraries
# load, before a test can give them a prefix of their own; the prefix they
# start with is this build folder's own ("/vyxtest-<hash of the folder>"),
# so that the tests of other checkouts and builds on the machine (perhaps of
# another layout, which would refuse or misread our objects) never share a
# named object with them.
string(MD5 _vyx_test_ipc_hash "${CMAKE_BINARY_DIR}")
string(SUBSTRING "${_vyx_test_ipc_hash}" 0 12 _vyx_test_ipc_hash)
set(VYX_TEST_IPC_PREFIX "/vyxtest-${_vyx_test_ipc_hash}")

function(vyx_glob out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS
         "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp"
         "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.c")
    list(APPEND files ${found})
  endforeach()
  list(SORT files)
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# A client may return from main while a run is active: the libraries'
# threads then still run while the exit handlers destroy statics.  So no
# static of a library has a destructor that runs at exit (one that threads
# read is made once and kept); clang checks it (g++ has no such warning).
function(vyx_no_exit_time_destructors name)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Werror=exit-time-destructors>)
  endif()
endfunction()

# vyx_shared_library(NAME DIRS d... [PUBLIC_LIBS l...] [PRIVATE_LIBS l...]
#                    [HEADER_DIRS d...] [PUBLIC_HEADERS f...])
# Creates the shared library NAME (hidden visibility, SONAME, install rules)
# when its folders hold any source; otherwise nothing, so the skeleton builds
# before every library has code.  Installed libraries find the project's
# other libraries beside themselves ($ORIGIN).  PUBLIC_HEADERS installs just
# those files into include/vyx/ in place of the headers of the folders.
function(vyx_shared_library name)
  cmake_parse_arguments(A "" "" "DIRS;PUBLIC_LIBS;PRIVATE_LIBS;HEADER_DIRS;PUBLIC_HEADERS" ${ARGN})
  vyx_link_list(A_PUBLIC_LIBS ${A_PUBLIC_LIBS})
  vyx_link_list(A_PRIVATE_LIBS ${A_PRIVATE_LIBS})
  vyx_glob(srcs ${A_DIRS})
  if(NOT srcs)
    message(STATUS "${name}: no sources yet, target not created")
    return()
  endif()
  add_library(${name} SHARED ${srcs})
  vyx_fast_build(${name} UNITY)
  vyx_no_exit_time_destructors(${name})
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/vyx>)
  target_link_libraries(${name} PUBLIC ${A_PUBLIC_LIBS} PRIVATE ${A_PRIVATE_LIBS})
  # clang links the sanitizer runtimes into executables only, so in the fuzz
  # build a library leaves their symbols to the harness that loads it.
  set(no_undefined "-Wl,--no-undefined")
  if(VYX_FUZZ)
    set(no_undefined "")
  endif()
  set_target_properties(${name} PROPERTIES
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    INSTALL_RPATH "$ORIGIN"
    LINK_FLAGS "${no_undefined}")
  install(TARGETS ${name} EXPORT VYXTargets
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
          RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(A_PUBLIC_HEADERS)
    install(FILES ${A_PUBLIC_HEADERS} DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/vyx")
    return()
  endif()
  if(NOT A_HEADER_DIRS)
    set(A_HEADER_DIRS ${A_DIRS})
  endif()
  file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  foreach(dir IN LISTS A_HEADER_DIRS)
    if(dir STREQUAL ".")
      set(dest "${CMAKE_INSTALL_INCLUDEDIR}/vyx/${rel}")
    else()
      set(dest "${CMAKE_INSTALL_INCLUDEDIR}/vyx/${rel}/${dir}")
    endif()
    install(DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/" DESTINATION "${dest}"
            FILES_MATCHING PATTERN "*.h"
            PATTERN "tests" EXCLUDE)
  endforeach()
endfunction()

# vyx_static_library(NAME DIRS d... [TEST_ONLY] [PUBLIC_LIBS l...] [PRIVATE_LIBS l...])
# Position-independent static library linked into the shared ones (platform
# layer); TEST_ONLY: linked only by tests (no check of exit-time destructors).
function(vyx_static_library name)
  cmake_parse_arguments(A "TEST_ONLY" "" "DIRS;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  vyx_link_list(A_PUBLIC_LIBS ${A_PUBLIC_LIBS})
  vyx_link_list(A_PRIVATE_LIBS ${A_PRIVATE_LIBS})
  vyx_glob(srcs ${A_DIRS})
  if(NOT srcs)
    message(STATUS "${name}: no sources yet, target not created")
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  vyx_fast_build(${name} UNITY)
  if(NOT A_TEST_ONLY)
    vyx_no_exit_time_destructors(${name})
  endif()
  target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>)
  target_link_libraries(${name} PUBLIC ${A_PUBLIC_LIBS} PRIVATE ${A_PRIVATE_LIBS})
endfunction()

# vyx_fast_build(TARGET [TESTS] [UNITY])
# Build-time measures: the standard headers that almost every file includes
# (and, for test executables, GoogleTest) are precompiled once for all
# libraries and once for all test executables (the object libraries VyxPch
# and VyxTestPch, whose header images the targets reuse); with UNITY and
# VYX_UNITY_BUILD the sources are compiled in batches, each batch as one
# translation unit, so that the headers every file includes are read and
# their inline code compiled once per batch instead of once per file.
# File-local names (anonymous namespaces, statics) of a unity target must
# therefore be unique within its folders.
set(VYX_PCH_HEADERS <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstdio> <cstring> <functional>
    <limits> <memory> <mutex> <string> <thread> <utility> <vector> CACHE INTERNAL "")
set(VYX_TEST_PCH_HEADERS ${VYX_PCH_HEADERS} <gtest/gtest.h> <gmock/gmock.h> <complex> <condition_variable>
    <filesystem> <fstream> <map> <numeric> <sstream> CACHE INTERNAL "")

function(_vyx_pch_target name tests)
  if(TARGET ${name})
    return()
  endif()
  set(src "${CMAKE_BINARY_DIR}/${name}.cpp")
  if(NOT EXISTS "${src}")
    file(WRITE "${src}" "// The precompiled headers' own translation unit.\n")
  endif()
  add_library(${name} OBJECT "${src}")
  if(tests)
    # Executables are position-independent executables, not shared code.
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(${name} PRIVATE -fPIE)
    target_compile_options(${name} PRIVATE -Og)
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock)
    target_precompile_headers(${name} PRIVATE ${VYX_TEST_PCH_HEADERS})
  else()
    target_precompile_headers(${name} PRIVATE ${VYX_PCH_HEADERS})
  endif()
  _vyx_pch_warnings(${name})
endfunction()

function(vyx_fast_build target)
  cmake_parse_arguments(A "TESTS;UNITY" "" "" ${ARGN})
  if(A_UNITY AND VYX_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VYX_UNITY_BATCH_SIZE})
    # In a batch every source is an included file, for which g++ warns about
    # classes with bases or members from an anonymous namespace (the test
    # fixtures): a header's hazard, not one of a source.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
    endif()
  endif()
  if(A_TESTS)
    # The tests' own code is compiled for quick builds: their run time is
    # the libraries' (measured the same at -Og as at -O2), their build time
    # half the optimiser's.
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Og>)
    _vyx_pch_target(VyxTestPch TRUE)
    target_precompile_headers(${target} REUSE_FROM VyxTestPch)
  else()
    _vyx_pch_target(VyxPch FALSE)
    target_precompile_headers(${target} REUSE_FROM VyxPch)
  endif()
  _vyx_pch_warnings(${target})
endfunction()

# g++ 12 does not silence the warnings of code from a precompiled system
# header once it is inlined into ours, and its array-bounds and string-op
# checks then report false positives inside the standard string and vector
# copies; out-of-bounds access is left to the sanitizer builds.
function(_vyx_pch_warnings target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT CMAKE_DISABLE_PRECOMPILE_HEADERS)
    target_compile_options(${target} PRIVATE
      $<$<COMPILE_LANGUAGE:CXX>:-Wno-array-bounds;-Wno-stringop-overflow;-Wno-stringop-overread>)
  endif()
endfunction()

# The project's own targets: a link to one that has no sources yet is left
# out, so the skeleton links before every library exists.
set(VYX_PROJECT_TARGETS VyxOs VyxAudio VyxUsbKit VyxEmulator HostUtil SigCore MeasCore
    VyxDeviceCommon VYXBexelAPI VYXOrlinAPI VYX_API VyxTestSupport PatGenCtl
    SampleUnpack CACHE INTERNAL "")

function(vyx_link_list out)
  set(kept)
  foreach(l IN LISTS ARGN)
    if(l IN_LIST VYX_PROJECT_TARGETS AND NOT TARGET ${l})
      continue()
    endif()
    list(APPEND kept ${l})
  endforeach()
  set(${out} ${kept} PARENT_SCOPE)
endfunction()

# Keeps only the names in the list that are existing targets.
function(vyx_existing_targets out)
  set(have)
  foreach(t IN LISTS ARGN)
    if(TARGET ${t})
      list(APPEND have ${t})
    endif()
  endforeach()
  set(${out} ${have} PARENT_SCOPE)
endfunction()

# vyx_tests(NAME DIR dir [LIBS l...] [SOURCES s...])
# Imported targets that tests link (pkg-config ones) must be GLOBAL, since
# the test executables are made in the top-level folder.
# One GoogleTest executable per library from DIR/*.cpp, each test registered
# with ctest on its own; SOURCES (test support compiled into each of the
# executables below) may name files of DIR.  DIR/soak/*.cpp becomes
# NAME_soak with the ctest label "soak", which the CI run skips.
# DIR/realtime/*.cpp becomes NAME_realtime with the label "realtime": tests
# that run the emulated bus on the wall clock and measure what arrives in
# time, which ctest runs with no other test beside them (RUN_SERIAL), since a
# machine loaded by the rest of the run makes their worker threads late.  The executables are created at the
# end of the configure step, so a test may link any target of the project
# whatever the order of the folders.
function(vyx_tests name)
  cmake_parse_arguments(A "" "DIR" "LIBS;SOURCES" ${ARGN})
  if(NOT VYX_BUILD_TESTS)
    return()
  endif()
  vyx_glob(unit ${A_DIR})
  vyx_glob(soak ${A_DIR}/soak)
  vyx_glob(realtime ${A_DIR}/realtime)
  set(extra)
  foreach(s IN LISTS A_SOURCES)
    get_filename_component(abs "${s}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND extra "${abs}")
  endforeach()
  # A source of DIR itself named in SOURCES goes into every executable once.
  if(extra)
    list(REMOVE_ITEM unit ${extra})
  endif()
  set_property(GLOBAL PROPERTY VYX_TESTS_${name}_unit "${unit}")
  set_property(GLOBAL PROPERTY VYX_TESTS_${name}_soak "${soak}")
  set_property(GLOBAL PROPERTY VYX_TESTS_${name}_realtime "${realtime}")
  set_property(GLOBAL PROPERTY VYX_TESTS_${name}_libs "${A_LIBS}")
  set_property(GLOBAL PROPERTY VYX_TESTS_${name}_extra "${extra}")
  # A deferred call expands its arguments when it runs, so the name goes in
  # as a literal.
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY \"${PROJECT_SOURCE_DIR}\" CALL _vyx_tests_now [[${name}]])")
endfunction()

function(_vyx_tests_now name)
  get_property(libs GLOBAL PROPERTY VYX_TESTS_${name}_libs)
  get_property(extra GLOBAL PROPERTY VYX_TESTS_${name}_extra)
  vyx_link_list(libs ${libs})
  set(tmp "${CMAKE_BINARY_DIR}/test-tmp")
  set(env
    "VYX_ENGINEERING_DIR=${tmp}/engineering"
    "VYX_PROGRAMDATA=${tmp}/programdata"
    "VYX_IPC_PREFIX=${VYX_TEST_IPC_PREFIX}"
    "VYX_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  foreach(kind IN ITEMS unit soak realtime)
    get_property(srcs GLOBAL PROPERTY VYX_TESTS_${name}_${kind})
    if(NOT srcs)
      continue()
    endif()
    if(kind STREQUAL "unit")
      set(exe ${name}_tests)
    else()
      set(exe ${name}_${kind})
    endif()
    string(COMPARE EQUAL "${kind}" "realtime" serial)
    # A soak test runs for VYX_SOAK_SECONDS (600 unless set), taken from the
    # environment of the configure step (scripts/test.sh configures on every
    # run) and handed to the test in its environment, so that the run and
    # its time-out agree; the margin covers the set-up, the checks after the
    # run and a loaded machine.
    set(timeout 300)
    set(kind_env ${env})
    if(kind STREQUAL "soak")
      set(soak_seconds 600)
      if(DEFINED ENV{VYX_SOAK_SECONDS} AND "$ENV{VYX_SOAK_SECONDS}" MATCHES "^[0-9]+$")
        set(soak_seconds $ENV{VYX_SOAK_SECONDS})
      endif()
      math(EXPR timeout "${soak_seconds} + 300")
      list(APPEND kind_env "VYX_SOAK_SECONDS=${soak_seconds}")
    endif()
    add_executable(${exe} ${srcs} ${extra})
    target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR})
    if(VYX_SANITIZE STREQUAL "address")
      # The tests' own code runs under ASan alone; UBSan checks the libraries
      # and programs they test.  Its checks made the test sources, two thirds
      # of that build, take some 70 % longer to compile.
      target_compile_options(${exe} PRIVATE -fno-sanitize=undefined)
    endif()
    vyx_fast_build(${exe} TESTS UNITY)
    target_link_libraries(${exe} PRIVATE ${libs} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
    gtest_discover_tests(${exe}
      DISCOVERY_MODE PRE_TEST
      TEST_PREFIX "${name}."
      PROPERTIES LABELS ${kind} TIMEOUT ${timeout} RUN_SERIAL ${serial})
    # The discovery passes each property value as one list element, so the
    # environment (a list itself) is set by a script that ctest reads after
    # the tests are discovered, from the list of their names.
    set(env_script "${CMAKE_CURRENT_BINARY_DIR}/${exe}_environment.cmake")
    file(WRITE "${env_script}"
         "foreach(t IN LISTS ${exe}_TESTS)\n"
         "  set_tests_properties(\"\${t}\" PROPERTIES ENVIRONMENT [==[${kind_env}]==])\n"
         "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${env_script}")
  endforeach()
endfunction()

# vyx_design_program(NAME SOURCE src TABLE file TABLES_TARGET t TEST test
#                    [LIBS l...] [COMMENT text])
# A design program that writes a stored table as C++ source (command line
# of sigcore/dsp/design/DesignProgram.h): building TABLES_TARGET writes TABLE
# again after the design changed; the ctest TEST checks that the stored
# TABLE is the one the design gives.
function(vyx_design_program name)
  cmake_parse_arguments(A "" "SOURCE;TABLE;TABLES_TARGET;TEST;COMMENT" "LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCE})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  add_custom_target(${A_TABLES_TARGET}
    COMMAND ${name} "${A_TABLE}"
    DEPENDS ${name}
    COMMENT "${A_COMMENT}")
  if(VYX_BUILD_TESTS)
    add_test(NAME ${A_TEST} COMMAND ${name} --check "${A_TABLE}")
  endif()
endfunction()

# vyx_system_time_size(FILES f...)
# In a build with a 64-bit time_t on a system whose libraries keep the 32-bit
# one (-D_TIME_BITS=64 on i386 Debian), the files that hand time_t or records
# holding it across such a library's interface are compiled with the
# library's own time size; their headers expose no time_t.  The files stay
# out of the unity batches and the precompiled headers, which carry the
# other time size.  Elsewhere nothing changes.
function(vyx_system_time_size)
  cmake_parse_arguments(A "" "" "FILES" ${ARGN})
  if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND "${CMAKE_CXX_FLAGS}" MATCHES "_TIME_BITS=64")
    # Test executables are made in the top folder: the properties go there too.
    set_source_files_properties(${A_FILES} DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}" PROPERTIES
      COMPILE_OPTIONS "-U_TIME_BITS"
      SKIP_UNITY_BUILD_INCLUSION ON
      SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()
