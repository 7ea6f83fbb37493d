# Tools that run on the build machine while a configuration builds: the resource package
# tool. Natively it is a target of the tree (tools/zkmt_pack). The Winelib and MinGW
# configurations cross-compile, so they configure and build it with the machine's own
# compiler into <build>/host first; every packing step depends on it.
#
# Sets PAVOKE_ZKMT_PACK (the program) and PAVOKE_ZKMT_PACK_TARGET (what to depend on).
include_guard(GLOBAL)

if(NOT PAVOKE_WINDOWS)
  set(PAVOKE_ZKMT_PACK $<TARGET_FILE:zkmt_pack>)
  set(PAVOKE_ZKMT_PACK_TARGET zkmt_pack)
  return()
endif()

include(ExternalProject)
set(_host ${PROJECT_BINARY_DIR}/host)
set(PAVOKE_ZKMT_PACK ${_host}/zkmt_pack)
set(PAVOKE_ZKMT_PACK_TARGET pavoke_host_tools)
ExternalProject_Add(pavoke_host_tools
  SOURCE_DIR ${PROJECT_SOURCE_DIR}/tools/zkmt_pack
  BINARY_DIR ${_host}
  PREFIX ${_host}/ep
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=cc -DCMAKE_CXX_COMPILER=c++
  # Rebuilt whenever the tree's package sources change; the build itself decides what to do.
  BUILD_ALWAYS TRUE
  BUILD_BYPRODUCTS ${PAVOKE_ZKMT_PACK}
  INSTALL_COMMAND ""
  USES_TERMINAL_BUILD FALSE)
