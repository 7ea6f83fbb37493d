# cmake -DFILE=<LumoResource.dll> -DOBJDUMP=<objdump> -DPACKAGE=<lumo.zkmt>
#       -P check_resource_dll.cmake
# The library as objdump and winedump read it: an x64 GUI 6.0 DLL with dynamic base, NX and
# high-entropy ASLR, nothing exported, kernel32 its only import, and three resources: the
# package as TKZ 102 and the version block in language 2052, the manifest 2 in 1033.
cmake_minimum_required(VERSION 3.25)
function(run out)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE text RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed: ${rc}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
function(expect text pattern what)
  if(NOT text MATCHES "${pattern}")
    message(FATAL_ERROR "${FILE}: ${what} (no match for ${pattern})")
  endif()
endfunction()

run(dump ${OBJDUMP} -p ${FILE})
expect("${dump}" "file format pei-x86-64" "not an x64 PE")
expect("${dump}" "MajorSubsystemVersion[ \t]+6\n" "subsystem version not 6")
expect("${dump}" "MinorSubsystemVersion[ \t]+0\n" "subsystem version not 6.0")
expect("${dump}" "Subsystem[ \t]+0*2[ \t]+\\(Windows GUI\\)" "not the GUI subsystem")
foreach(flag HIGH_ENTROPY_VA DYNAMIC_BASE NX_COMPAT)
  expect("${dump}" "DllCharacteristics[^\n]*\n([ \t]+[A-Z_]+\n)*[ \t]+${flag}\n" "no ${flag}")
endforeach()
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
if(NOT imports STREQUAL "DLL Name: KERNEL32.dll")
  message(FATAL_ERROR "${FILE}: imports ${imports}")
endif()

run(header winedump ${FILE})
expect("${header}" "Characteristics:[ \t]+[0-9A-F]+\n([ \t]+[A-Z_]+\n)*[ \t]+DLL\n" "not a DLL")
run(exports winedump -j export ${FILE})
expect("${exports}" "# of functions:[ \t]+0\n" "exports functions")
expect("${exports}" "# of Names:[ \t]+0\n" "exports names")

run(resources winedump -j resource ${FILE})
string(REGEX MATCHALL "\n  [^ \n][^\n]*Name=[^\n]+" entries "${resources}")
string(REPLACE "\n  " "" entries "${entries}")
set(wanted "L\"TKZ\" Name=0066 Language=0804:;VERSION Name=0001 Language=0804:;RT_MANIFEST Name=0002 Language=0409:")
if(NOT entries STREQUAL wanted)
  message(FATAL_ERROR "${FILE}: resources ${entries}")
endif()

# The package inside is the build's package, byte for byte, and the version texts are there.
file(READ ${FILE} dll_hex HEX)
file(READ ${PACKAGE} package_hex HEX)
string(FIND "${dll_hex}" "${package_hex}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${FILE} does not hold ${PACKAGE}")
endif()
foreach(text "080404b0" "CompanyName" "Veltrix" "FileDescription" "lumo resource"
    "FileVersion" "1.0.0.0" "InternalName" "LumoReso.dll" "LegalCopyright" "OriginalFilename"
    "LumoResource.dll" "ProductName" "Tolmak" "ProductVersion")
  string(HEX "${text}" ascii)
  string(REGEX REPLACE "(..)" "\\100" utf16 "${ascii}")
  string(FIND "${dll_hex}" "${utf16}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${FILE}: no version text \"${text}\"")
  endif()
endforeach()
message(STATUS "${FILE}: x64 GUI 6.0 DLL, ${imports}, resources ${entries}")
