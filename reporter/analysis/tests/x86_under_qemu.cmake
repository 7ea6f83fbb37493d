# The x86-only logic (the walker, the 32-bit crash-block layout) as a 32-bit Linux program run
# under qemu-i386: this machine cannot execute 32-bit code itself. Needs g++-multilib,
# qemu-user and Debian's Google Test sources; skipped when one is missing.
find_program(PAVOKE_QEMU_I386 qemu-i386)
set(gtest_src /usr/src/googletest/googletest)
if(NOT PAVOKE_QEMU_I386 OR NOT EXISTS ${gtest_src}/src/gtest-all.cc)
  message(STATUS "x86 checks under qemu-i386: skipped (qemu-user or googletest missing)")
  return()
endif()
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS -m32)
set(CMAKE_REQUIRED_LINK_OPTIONS -m32)
check_cxx_source_compiles("#include <vector>
int main() { return static_cast<int>(std::vector<int>(sizeof(void*)).size()) - 4; }"
  PAVOKE_CXX_M32)
unset(CMAKE_REQUIRED_FLAGS)
unset(CMAKE_REQUIRED_LINK_OPTIONS)
if(NOT PAVOKE_CXX_M32)
  message(STATUS "x86 checks under qemu-i386: skipped (no g++ -m32)")
  return()
endif()

add_executable(pavoke_reporter_x86_i386_tests
  ${CMAKE_CURRENT_SOURCE_DIR}/x86_stack_walk.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/x86_stack_walk_test.cpp
  ${PROJECT_SOURCE_DIR}/reporter/core/crash_block_copy.cpp
  ${PROJECT_SOURCE_DIR}/reporter/core/tests/crash_block_copy_test.cpp
  ${PROJECT_SOURCE_DIR}/app/crash/block/crash_block.cpp
  ${gtest_src}/src/gtest-all.cc ${gtest_src}/src/gtest_main.cc)
target_compile_features(pavoke_reporter_x86_i386_tests PRIVATE cxx_std_20)
target_include_directories(pavoke_reporter_x86_i386_tests PRIVATE ${PROJECT_SOURCE_DIR}
  ${gtest_src} ${gtest_src}/include)
target_compile_options(pavoke_reporter_x86_i386_tests PRIVATE -m32 -Wall -Wextra
  -Wno-unused-parameter -Wno-missing-field-initializers)
target_link_options(pavoke_reporter_x86_i386_tests PRIVATE -m32 -pthread)
add_test(NAME reporter_x86.under_qemu_i386
  COMMAND ${PAVOKE_QEMU_I386} $<TARGET_FILE:pavoke_reporter_x86_i386_tests>)
set_tests_properties(reporter_x86.under_qemu_i386 PROPERTIES TIMEOUT 120)
