# Build functions shared by every subsystem folder.
#
# Sources of a folder: *.cpp beside its CMakeLists.txt (and in detail/). Files named
# *_win.cpp hold Win32 calls and build only in the Winelib configuration; *_posix.cpp hold
# the native seams and build only in the native configuration. Tests live in tests/:
# *_test.cpp build in both configurations, *_win_test.cpp only under Winelib.

include_guard(GLOBAL)

# What the Wine prefix shares between processes. Tests that run the companion's whole road
# (the hub window, the program) touch all of it.
set(PAVOKE_SESSION_LOCKS HKCU/Software/Veltrix/Pavoke pavoke-data-folder ime_profile_folder
    ime_client_mutex ime_ready_event PavokeUpdate-instance pavoke_tip.dll pavoke_server)

option(PAVOKE_SANITIZE "Native build with AddressSanitizer and UndefinedBehaviorSanitizer" ON)

function(pavoke_target_options target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter
    -Wno-missing-field-initializers)
  if(PAVOKE_WINELIB)
    target_compile_definitions(${target} PUBLIC PAVOKE_WINELIB=1)
  else()
    target_compile_definitions(${target} PUBLIC PAVOKE_NATIVE=1)
    if(PAVOKE_SANITIZE)
      target_compile_options(${target} PUBLIC -fsanitize=address,undefined -fno-omit-frame-pointer
        -fno-sanitize-recover=undefined)
      target_link_options(${target} PUBLIC -fsanitize=address,undefined)
    endif()
  endif()
endfunction()

# Project targets are linked only once they exist, so a folder can name a neighbour that
# lands later.
function(_pavoke_links out)
  set(result)
  foreach(l ${ARGN})
    if(l MATCHES "^pavoke_")
      list(APPEND result "$<TARGET_NAME_IF_EXISTS:${l}>")
    else()
      list(APPEND result ${l})
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Adds every subfolder that has a CMakeLists.txt.
function(pavoke_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

function(_pavoke_filter_sources out)
  set(result)
  foreach(f ${ARGN})
    if(PAVOKE_WINELIB AND f MATCHES "_posix(_test)?\\.cpp$")
      continue()
    endif()
    if(NOT PAVOKE_WINELIB AND f MATCHES "_win(_test)?\\.cpp$")
      continue()
    endif()
    list(APPEND result ${f})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# pavoke_library(<name> [WIN_ONLY] [SOURCES ...] [LINK ...] [WIN_LINK ...] [NATIVE_LINK ...])
# One static library per subsystem folder. Without SOURCES the folder is globbed.
function(pavoke_library name)
  cmake_parse_arguments(A "WIN_ONLY" "" "SOURCES;LINK;WIN_LINK;NATIVE_LINK" ${ARGN})
  if(A_WIN_ONLY AND NOT PAVOKE_WINELIB)
    return()
  endif()
  if(A_SOURCES)
    set(srcs ${A_SOURCES})
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/detail/*.cpp)
  endif()
  _pavoke_filter_sources(srcs ${srcs})
  if(PAVOKE_WINELIB)
    list(APPEND A_LINK ${A_WIN_LINK})
  else()
    list(APPEND A_LINK ${A_NATIVE_LINK})
  endif()
  _pavoke_links(links ${A_LINK})
  if(NOT srcs)
    # Headers only (or nothing yet).
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/gen)
    target_link_libraries(${name} INTERFACE ${links})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  pavoke_target_options(${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/gen)
  target_link_libraries(${name} PUBLIC ${links})
endfunction()

# pavoke_tests(<program> [WIN_ONLY] [SOURCES ...] [LINK ...] [LOCKS ...] [TIMEOUT s]
#              [INSTALLED] [SERIAL])
# One GoogleTest program; each case becomes a CTest test. LOCKS names shared prefix state
# (a registry key, a named object, the data folder) the cases touch. INSTALLED makes the
# cases wait for the install step, so they can start the installed programs.
function(pavoke_tests name)
  cmake_parse_arguments(A "WIN_ONLY;INSTALLED;SERIAL" "TIMEOUT" "SOURCES;LINK;LOCKS" ${ARGN})
  if(A_WIN_ONLY AND NOT PAVOKE_WINELIB)
    return()
  endif()
  if(A_SOURCES)
    set(srcs ${A_SOURCES})
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  endif()
  _pavoke_filter_sources(srcs ${srcs})
  if(NOT srcs)
    return()
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 60)
  endif()
  add_executable(${name} ${srcs})
  pavoke_target_options(${name})
  _pavoke_links(links ${A_LINK})
  target_link_libraries(${name} PRIVATE ${links} pavoke_testing GTest::gmock GTest::gtest_main)
  set(props TIMEOUT ${A_TIMEOUT})
  if(A_INSTALLED)
    list(APPEND props FIXTURES_REQUIRED installed)
  endif()
  if(A_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ${props})
  if(A_LOCKS)
    # A list cannot pass through the discovery's PROPERTIES (it is flattened there), so the
    # locks are set by a file CTest reads after the discovered tests.
    set(lock_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_locks.cmake)
    file(WRITE ${lock_file}
      "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES RESOURCE_LOCK \"${A_LOCKS}\")\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${lock_file})
  endif()
endfunction()

# pavoke_program(<target> <Windows name> [GUI] [SOURCES ...] [LINK ...] [RC file.rc])
# A Winelib program installed under its Windows name, so Wine runs it as a real process.
function(pavoke_program target winname)
  cmake_parse_arguments(A "GUI;CONSOLE" "RC" "SOURCES;LINK" ${ARGN})
  if(NOT PAVOKE_WINELIB)
    return()
  endif()
  set(srcs ${A_SOURCES})
  if(A_RC)
    pavoke_resource(${target}_res ${A_RC} res)
    list(APPEND srcs ${res})
  endif()
  add_executable(${target} ${srcs})
  pavoke_target_options(${target})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/gen)
  _pavoke_links(links ${A_LINK})
  target_link_libraries(${target} PRIVATE ${links})
  if(A_GUI)
    target_link_options(${target} PRIVATE -mwindows -municode)
  else()
    target_link_options(${target} PRIVATE -mconsole -municode)
  endif()
  pavoke_install_module(${target} ${winname})
endfunction()

# Copies the business-library stand-in beside a test program, where the program's import of
# kovar_business.dll finds it (as it lies beside the installed program).
function(pavoke_business_beside test_target)
  if(NOT PAVOKE_WINELIB OR NOT TARGET ${test_target})
    return()
  endif()
  set(standin ${PROJECT_BINARY_DIR}/stand-ins/kovar_business/kovar_business.dll)
  get_target_property(out_dir ${test_target} BINARY_DIR)
  add_custom_command(TARGET ${test_target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${standin} ${out_dir}/kovar_business.dll)
  add_dependencies(${test_target} kovar_business_dll)
endfunction()

function(pavoke_install_module target winname)
  install(FILES $<TARGET_FILE:${target}>.so DESTINATION bin RENAME ${winname})
endfunction()

# Compiles a resource script with Wine's wrc into an object the linker takes.
function(pavoke_resource name rc outvar)
  get_filename_component(rc_abs ${rc} ABSOLUTE)
  get_filename_component(rc_dir ${rc_abs} DIRECTORY)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${name}.res)
  add_custom_command(OUTPUT ${out}
    COMMAND wrc --nostdinc -I${rc_dir} -I/usr/include/wine/wine/windows -I${PROJECT_SOURCE_DIR}
            -o ${out} ${rc_abs}
    DEPENDS ${rc_abs} ${ARGN}
    COMMENT "wrc ${rc}")
  set_source_files_properties(${out} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
  set(${outvar} ${out} PARENT_SCOPE)
endfunction()

# The fuzz configuration (build/fuzz): clang, every library instrumented for libFuzzer's
# coverage on top of AddressSanitizer and UBSan. Only the fuzz targets are built there.
option(PAVOKE_FUZZ "Build the libFuzzer targets (clang only)" OFF)
set(PAVOKE_FUZZ_SECONDS 20 CACHE STRING "Length of each fuzz target's run under CTest")
if(PAVOKE_FUZZ)
  add_compile_options(-O1 -g -fsanitize=fuzzer-no-link
    -fsanitize-ignorelist=${PROJECT_SOURCE_DIR}/cmake/fuzz-ignorelist.txt)
  if(NOT TARGET pavoke_fuzz_targets)
    add_custom_target(pavoke_fuzz_targets)
  endif()
  file(WRITE ${PROJECT_BINARY_DIR}/fuzz-targets.txt "")
endif()

# pavoke_fuzz(<name> [SOURCES ...] [LINK ...] [CORPUS dir])
# A libFuzzer target <name>_fuzz, from fuzz/<name>_fuzz.cpp unless SOURCES says otherwise,
# seeded from fuzz/corpus/<name>/. CTest runs it for PAVOKE_FUZZ_SECONDS (label "fuzz"); new
# inputs and findings go to the build tree, never to the seeds. Nothing outside the fuzz
# configuration.
function(pavoke_fuzz name)
  if(NOT PAVOKE_FUZZ)
    return()
  endif()
  cmake_parse_arguments(A "" "CORPUS" "SOURCES;LINK" ${ARGN})
  if(NOT A_SOURCES)
    set(A_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/${name}_fuzz.cpp)
  endif()
  if(NOT A_CORPUS)
    set(A_CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${name})
  endif()
  get_filename_component(seeds ${A_CORPUS} ABSOLUTE)
  set(target ${name}_fuzz)
  add_executable(${target} ${A_SOURCES})
  pavoke_target_options(${target})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/gen)
  _pavoke_links(links ${A_LINK})
  target_link_libraries(${target} PRIVATE ${links})
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  add_dependencies(pavoke_fuzz_targets ${target})

  set(work ${PROJECT_BINARY_DIR}/fuzz-work/${name})
  file(MAKE_DIRECTORY ${work}/corpus ${work}/findings)
  file(APPEND ${PROJECT_BINARY_DIR}/fuzz-targets.txt
    "${name} ${CMAKE_CURRENT_BINARY_DIR}/${target} ${seeds}\n")
  add_test(NAME fuzz.${name}
    COMMAND ${target} -max_total_time=${PAVOKE_FUZZ_SECONDS} -timeout=25 -print_final_stats=1
            -artifact_prefix=${work}/findings/ ${work}/corpus ${seeds})
  math(EXPR limit "${PAVOKE_FUZZ_SECONDS} + 120")
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT ${limit})
endfunction()
