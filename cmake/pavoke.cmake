# Build functions shared by every subsystem folder. README.md ("Development") says how to add
# a library, a test program, a program or a DLL with them.
#
# Sources of a library: *.cpp beside its CMakeLists.txt and in detail/, plus the same in each
# folder it lists as SUBFOLDERS. Files named *_win.cpp hold Win32 calls and build only for
# Windows (Winelib and MinGW); *_posix.cpp hold the native seams and build only natively.
# Tests live in tests/: *_test.cpp build in every configuration that has Google Test,
# *_win_test.cpp only under Winelib.
#
# Configurations: native (plain g++, sanitizers), Winelib (wineg++, PAVOKE_WINELIB) and MinGW
# (PAVOKE_MINGW, the PE programs built for Windows proper: the crash reporter).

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
  # Debug information names the tree relative to itself, so that clones of the project share
  # compiled objects through ccache (scripts/build.sh).
  target_compile_options(${target} PRIVATE -fdebug-prefix-map=${PROJECT_SOURCE_DIR}=.)
  if(PAVOKE_WINELIB)
    target_compile_definitions(${target} PUBLIC PAVOKE_WINELIB=1)
  elseif(PAVOKE_MINGW)
    target_compile_definitions(${target} PUBLIC PAVOKE_MINGW=1)
  else()
    target_compile_definitions(${target} PUBLIC PAVOKE_NATIVE=1)
    if(PAVOKE_SANITIZE)
      target_compile_options(${target} PUBLIC -fsanitize=address,undefined -fno-omit-frame-pointer
        -fno-sanitize-recover=undefined)
      target_link_options(${target} PUBLIC -fsanitize=address,undefined)
    endif()
  endif()
endfunction()

# Every plain name in a link list must be a target: a misspelled project library fails the
# configure instead of vanishing from the link line. Flags (-lfoo) and paths still pass.
set(CMAKE_LINK_LIBRARIES_ONLY_TARGETS ON)

if(PAVOKE_WINELIB OR PAVOKE_MINGW)
  set(PAVOKE_WINDOWS ON)
else()
  set(PAVOKE_WINDOWS OFF)
endif()

# Winelib tests run only in the build tree's Wine environment (scripts/with-wine.sh marks it
# with PAVOKE_WINE_ENV). Outside it Debian's `wine` starts the 32-bit loader, which runs the
# 64-bit module of a test's launcher script as its own child and loses its exit status: every
# failing test would pass. CTest stops before any test there and says how to run them. (The
# MinGW trees' PE programs get their status back through Debian's `wine`.)
if(PAVOKE_WINELIB)
  file(RELATIVE_PATH _pavoke_tree ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
  file(WRITE ${CMAKE_BINARY_DIR}/wine-environment-guard.cmake
"if(\"\$ENV{PAVOKE_WINE_ENV}\" STREQUAL \"\")
  message(FATAL_ERROR \"These tests run under Wine only in a build tree's Wine environment; \"
    \"outside it a failing test would be reported as passed. From ${CMAKE_SOURCE_DIR}: \"
    \"scripts/with-wine.sh build/wine bash -c 'cd ${_pavoke_tree} && ctest ...' \"
    \"(or scripts/test.sh for everything).\")
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES
    ${CMAKE_BINARY_DIR}/wine-environment-guard.cmake)
endif()

# pavoke_folders(<folder> ...)
# Adds the listed folders, relative to the current one; a listed folder without a
# CMakeLists.txt is an error.
function(pavoke_folders)
  foreach(dir ${ARGN})
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${dir}: listed folder has no CMakeLists.txt")
    endif()
    add_subdirectory(${dir})
  endforeach()
endfunction()

function(_pavoke_filter_sources out)
  set(result)
  foreach(f ${ARGN})
    if(PAVOKE_WINDOWS AND f MATCHES "_posix(_test)?\\.cpp$")
      continue()
    endif()
    if(NOT PAVOKE_WINDOWS AND f MATCHES "_win(_test)?\\.cpp$")
      continue()
    endif()
    list(APPEND result ${f})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# pavoke_library(<name> [WIN_ONLY] [SOURCES ...] [SUBFOLDERS ...] [LINK ...] [WIN_LINK ...]
#                [NATIVE_LINK ...])
# One static library per subsystem folder. Without SOURCES its sources are found in the folder
# and in each listed subfolder (a missing subfolder is an error). WIN_LINK is linked for
# Windows (Winelib and MinGW), NATIVE_LINK natively.
function(pavoke_library name)
  cmake_parse_arguments(A "WIN_ONLY" "" "SOURCES;SUBFOLDERS;LINK;WIN_LINK;NATIVE_LINK" ${ARGN})
  if(A_WIN_ONLY AND NOT PAVOKE_WINDOWS)
    return()
  endif()
  if(A_SOURCES)
    set(srcs ${A_SOURCES})
  else()
    set(patterns ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/detail/*.cpp)
    foreach(sub ${A_SUBFOLDERS})
      if(NOT IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${sub})
        message(FATAL_ERROR "${name}: subfolder ${CMAKE_CURRENT_SOURCE_DIR}/${sub} does not exist")
      endif()
      list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/detail/*.cpp)
    endforeach()
    file(GLOB srcs CONFIGURE_DEPENDS ${patterns})
  endif()
  _pavoke_filter_sources(srcs ${srcs})
  if(PAVOKE_WINDOWS)
    list(APPEND A_LINK ${A_WIN_LINK})
  else()
    list(APPEND A_LINK ${A_NATIVE_LINK})
  endif()
  if(NOT srcs)
    # Headers only (or nothing yet).
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/gen)
    target_link_libraries(${name} INTERFACE ${A_LINK})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  pavoke_target_options(${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/gen)
  target_link_libraries(${name} PUBLIC ${A_LINK})
endfunction()

# The real pointer and the keyboard focus belong to the whole display: a window any other
# test shows may come up under the pointer or take the focus. Cases that hold either run with
# no other test beside them.
function(_pavoke_serial_locks locks out)
  set(serial)
  if("real-pointer" IN_LIST locks OR "foreground" IN_LIST locks)
    set(serial " RUN_SERIAL TRUE")
  endif()
  set(${out} "${serial}" PARENT_SCOPE)
endfunction()

# pavoke_tests(<program> [WIN_ONLY] [SOURCES ...] [HELPERS ...] [LINK ...] [LOCKS ...]
#              [MACHINE_LOCK name] [TIMEOUT s] [INSTALLED] [SERIAL])
# One GoogleTest program; each case becomes a CTest test. Without SOURCES the cases are
# tests/*_test.cpp; HELPERS are further sources of the program (fakes, servers). LOCKS names shared prefix state
# (a registry key, a named object, the data folder) the cases touch. INSTALLED makes the
# cases wait for the install step, so they can start the installed programs. TIMEOUT (60 s
# when not given) is a case's limit on a quiet machine. MACHINE_LOCK names what the build
# trees of one machine share beyond the prefix (a fixed loopback port): under Wine each case
# runs only while it holds that lock (wine-test-run.sh), whichever tree's CTest runs it.
function(pavoke_tests name)
  cmake_parse_arguments(A "WIN_ONLY;INSTALLED;SERIAL" "TIMEOUT;MACHINE_LOCK"
    "SOURCES;HELPERS;LINK;LOCKS" ${ARGN})
  # MinGW has no Google Test; its programs are checked by the configuration's own tests.
  if((A_WIN_ONLY AND NOT PAVOKE_WINELIB) OR PAVOKE_MINGW)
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
  list(APPEND srcs ${A_HELPERS})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 60)
  endif()
  add_executable(${name} ${srcs})
  pavoke_target_options(${name})
  if(PAVOKE_WINELIB)
    target_link_libraries(${name} PRIVATE ${A_LINK} pavoke_testing pavoke_test_main GTest::gmock)
  else()
    target_link_libraries(${name} PRIVATE ${A_LINK} pavoke_testing GTest::gmock GTest::gtest_main)
  endif()
  # The program's name is its cases' label: `ctest -L <program>` runs one program alone.
  set(environment)
  if(PAVOKE_WINELIB)
    # wine-test-run.sh ends a program after its TIMEOUT (stretched by PAVOKE_TEST_TIME_SCALE)
    # and names the test with what it printed; CTest's own limit is the fence behind it.
    math(EXPR fence "${A_TIMEOUT} * 4 + 30")
    set(props TIMEOUT ${fence} LABELS ${name})
    set(environment PAVOKE_TEST_TIMEOUT=${A_TIMEOUT})
    if(A_MACHINE_LOCK)
      list(APPEND environment PAVOKE_TEST_MACHINE_LOCK=${A_MACHINE_LOCK})
    endif()
  else()
    # The same natively (native-test-run.sh). The sanitizers make this the slowest build the
    # cases run in (the heaviest native cases: 20-27 s of CPU under AddressSanitizer, 130 s on
    # a machine loaded three times over), so here a case's limit is four times its TIMEOUT.
    set(limit ${A_TIMEOUT})
    if(PAVOKE_SANITIZE)
      math(EXPR limit "${A_TIMEOUT} * 4")
    endif()
    set_target_properties(${name} PROPERTIES
      CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/cmake/native-test-run.sh)
    math(EXPR fence "${limit} * 4 + 30")
    set(props TIMEOUT ${fence} LABELS ${name})
    set(environment PAVOKE_TEST_TIMEOUT=${limit})
  endif()
  if(A_INSTALLED)
    list(APPEND props FIXTURES_REQUIRED installed)
  endif()
  if(A_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ${props})
  set_property(GLOBAL PROPERTY ${name}_LOCKS "${A_LOCKS}")
  # A list cannot pass through the discovery's PROPERTIES (it is flattened there), so the
  # locks and the environment are set by a file CTest reads after the discovered tests.
  set(late)
  if(A_LOCKS)
    _pavoke_serial_locks("${A_LOCKS}" serial)
    string(APPEND late " RESOURCE_LOCK \"${A_LOCKS}\"${serial}")
  endif()
  if(environment)
    string(APPEND late " ENVIRONMENT \"${environment}\"")
  endif()
  if(late)
    set(lock_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_locks.cmake)
    file(WRITE ${lock_file}
      "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES${late})\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${lock_file})
  endif()
endfunction()

# pavoke_test_locks(<program> <regular expression> <lock> ...)
# The cases of a pavoke_tests program whose names match take these locks beside the
# program's LOCKS: for the few cases that touch what the prefix shares (the clipboard), so
# that the others still run side by side. A program may have several such calls; a case
# matched by two of them keeps the locks of the later.
function(pavoke_test_locks name pattern)
  if(NOT TARGET ${name})
    return()
  endif()
  get_property(locks GLOBAL PROPERTY ${name}_LOCKS)
  list(APPEND locks ${ARGN})
  _pavoke_serial_locks("${locks}" serial)
  string(REPLACE "\\" "\\\\" pattern "${pattern}")
  string(MD5 key "${pattern}")
  set(lock_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_case_locks_${key}.cmake)
  file(WRITE ${lock_file} "set(matched)
foreach(t IN LISTS ${name}_TESTS)
  if(t MATCHES \"${pattern}\")
    list(APPEND matched \${t})
  endif()
endforeach()
if(matched)
  set_tests_properties(\${matched} PROPERTIES RESOURCE_LOCK \"${locks}\"${serial})
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${lock_file})
endfunction()

# pavoke_program(<target> <Windows name> [GUI] [SOURCES ...] [LINK ...] [RC file.rc])
# A Windows program installed under its Windows name. Under Winelib an ELF module that Wine
# runs as a real process; under MinGW a PE with the GCC run times linked in, so that it needs
# no DLL beside it. Not built natively.
function(pavoke_program target winname)
  cmake_parse_arguments(A "GUI;CONSOLE" "RC" "SOURCES;LINK" ${ARGN})
  if(NOT PAVOKE_WINDOWS)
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
  target_link_libraries(${target} PRIVATE ${A_LINK})
  if(A_GUI)
    target_link_options(${target} PRIVATE -mwindows -municode)
  else()
    target_link_options(${target} PRIVATE -mconsole -municode)
  endif()
  if(PAVOKE_MINGW)
    string(REGEX REPLACE "\\.exe$" "" base ${winname})
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${base})
    target_link_options(${target} PRIVATE -static-libgcc -static-libstdc++ -static)
    install(TARGETS ${target} RUNTIME DESTINATION bin)
  else()
    pavoke_install_module(${target} ${winname})
  endif()
endfunction()

# pavoke_dll(<target> <file name> [SOURCES file.c ...] [RC file.rc] [LIBS -lfoo ...] [INSTALL])
# A PE DLL made by MinGW's x64 gcc, for Wine to load as Windows would: from C sources, or
# resource-only from a resource script (no entry point, no run time). The target builds it
# and carries its path in the property PAVOKE_DLL_FILE; INSTALL puts it beside the programs.
function(pavoke_dll target file)
  cmake_parse_arguments(A "INSTALL" "RC" "SOURCES;LIBS" ${ARGN})
  if(NOT PAVOKE_WINDOWS)
    return()
  endif()
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target})
  set(dll ${dir}/${file})
  set(inputs)
  set(commands COMMAND ${CMAKE_COMMAND} -E make_directory ${dir})
  if(A_RC)
    get_filename_component(rc ${A_RC} ABSOLUTE)
    list(APPEND inputs ${rc})
    list(APPEND commands COMMAND x86_64-w64-mingw32-windres ${rc} -O coff -o ${dir}/${target}.o
      COMMAND x86_64-w64-mingw32-gcc -shared -nostdlib -Wl,-e,0 -o ${dll} ${dir}/${target}.o)
  else()
    foreach(src ${A_SOURCES})
      get_filename_component(abs ${src} ABSOLUTE)
      list(APPEND inputs ${abs})
    endforeach()
    list(APPEND commands COMMAND x86_64-w64-mingw32-gcc -O2 -Wall -Wextra -Wno-unused-parameter
      -shared -o ${dll} ${inputs} ${A_LIBS})
  endif()
  add_custom_command(OUTPUT ${dll} ${commands} DEPENDS ${inputs} COMMENT "${file}" VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${dll})
  set_target_properties(${target} PROPERTIES PAVOKE_DLL_FILE ${dll})
  if(A_INSTALL)
    install(FILES ${dll} DESTINATION bin)
  endif()
endfunction()

# Copies the business-library stand-in beside a test program, where the program's import of
# kovar_business.dll finds it (as it lies beside the installed program).
function(pavoke_business_beside test_target)
  if(NOT PAVOKE_WINELIB OR NOT TARGET ${test_target})
    return()
  endif()
  get_target_property(out_dir ${test_target} BINARY_DIR)
  add_custom_command(TARGET ${test_target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different
            $<TARGET_PROPERTY:kovar_business_dll,PAVOKE_DLL_FILE> ${out_dir}/kovar_business.dll)
  add_dependencies(${test_target} kovar_business_dll)
endfunction()

function(pavoke_install_module target winname)
  install(FILES $<TARGET_FILE:${target}>.so DESTINATION bin RENAME ${winname})
endfunction()

# Compiles a resource script with Wine's wrc into an object the linker takes. Files the script
# names are also looked for among the resource packages the build makes (resources/).
function(pavoke_resource name rc outvar)
  get_filename_component(rc_abs ${rc} ABSOLUTE)
  get_filename_component(rc_dir ${rc_abs} DIRECTORY)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${name}.res)
  add_custom_command(OUTPUT ${out}
    COMMAND wrc --nostdinc -I${rc_dir} -I/usr/include/wine/wine/windows -I${PROJECT_SOURCE_DIR}
            -I${PROJECT_BINARY_DIR}/resources -o ${out} ${rc_abs}
    DEPENDS ${rc_abs} ${ARGN}
    COMMENT "wrc ${rc}")
  set_source_files_properties(${out} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
  set(${outvar} ${out} PARENT_SCOPE)
endfunction()

# The fuzz configuration (build/fuzz): clang, every library instrumented for libFuzzer's
# coverage on top of AddressSanitizer and UBSan. Only the fuzz targets are built there.
option(PAVOKE_FUZZ "Build the libFuzzer targets (clang only)" OFF)
set(PAVOKE_FUZZ_SECONDS 20 CACHE STRING "Length of each fuzz target's run under CTest")
set(PAVOKE_FUZZ_INPUT_SECONDS 25 CACHE STRING
  "A fuzz input spending more CPU seconds than this is a finding")
if(PAVOKE_FUZZ)
  add_compile_options(-O1 -g -fsanitize=fuzzer-no-link
    -fsanitize-ignorelist=${PROJECT_SOURCE_DIR}/cmake/fuzz-ignorelist.txt)
  if(NOT TARGET pavoke_fuzz_targets)
    add_custom_target(pavoke_fuzz_targets)
  endif()
  file(WRITE ${PROJECT_BINARY_DIR}/fuzz-targets.txt "")
endif()

# pavoke_fuzz_executable(<target> <sources...> [LINK ...]): a libFuzzer program whose every
# input runs under the CPU-time limit (testing/fuzz/input_cpu_limit.cpp).
function(pavoke_fuzz_executable target)
  cmake_parse_arguments(A "" "" "LINK" ${ARGN})
  add_executable(${target} ${A_UNPARSED_ARGUMENTS}
    ${PROJECT_SOURCE_DIR}/testing/fuzz/input_cpu_limit.cpp)
  pavoke_target_options(${target})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/gen)
  target_compile_definitions(${target} PRIVATE
    PAVOKE_FUZZ_INPUT_CPU_SECONDS=${PAVOKE_FUZZ_INPUT_SECONDS})
  target_link_libraries(${target} PRIVATE ${A_LINK})
  target_link_options(${target} PRIVATE -fsanitize=fuzzer -Wl,--wrap=LLVMFuzzerTestOneInput)
endfunction()

# pavoke_fuzz(<name> [SOURCES ...] [LINK ...] [CORPUS dir])
# A libFuzzer target <name>_fuzz, from fuzz/<name>_fuzz.cpp unless SOURCES says otherwise,
# seeded from fuzz/corpus/<name>/. CTest runs it for PAVOKE_FUZZ_SECONDS (label "fuzz"); an
# input, seeds included, that spends more than PAVOKE_FUZZ_INPUT_SECONDS of CPU time fails the
# run, as a crash does (testing/fuzz/input_cpu_limit.cpp). libFuzzer's wall-clock -timeout is
# kept only for an input that blocks without working, ten times that and stretched by
# PAVOKE_TEST_TIME_SCALE (cmake/fuzz-run.sh), so a busy machine fails none. New inputs and
# findings go to the build tree, never to the seeds. Nothing outside the fuzz configuration.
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
  pavoke_fuzz_executable(${target} ${A_SOURCES} LINK ${A_LINK})
  add_dependencies(pavoke_fuzz_targets ${target})

  set(work ${PROJECT_BINARY_DIR}/fuzz-work/${name})
  file(MAKE_DIRECTORY ${work}/corpus ${work}/findings)
  file(APPEND ${PROJECT_BINARY_DIR}/fuzz-targets.txt
    "${name} ${CMAKE_CURRENT_BINARY_DIR}/${target} ${seeds}\n")
  add_test(NAME fuzz.${name}
    COMMAND bash ${PROJECT_SOURCE_DIR}/cmake/fuzz-run.sh ${PAVOKE_FUZZ_INPUT_SECONDS}
            $<TARGET_FILE:${target}> -max_total_time=${PAVOKE_FUZZ_SECONDS} -print_final_stats=1
            -artifact_prefix=${work}/findings/ ${work}/corpus ${seeds})
  # The run, one blocked input's wall-clock guard and the seeds' pass on a loaded machine.
  math(EXPR limit "${PAVOKE_FUZZ_SECONDS} + 10 * ${PAVOKE_FUZZ_INPUT_SECONDS} + 120")
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT ${limit})
endfunction()
