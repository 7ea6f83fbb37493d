# cmake -DWINDRES=<windres> -DRES=<compiled .res> -DPACKAGE=<package> -P check_embedded.cmake
# The program's compiled resources hold the package, byte for byte, as type "TKZ" id 105, as
# windres reads the .res back.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${WINDRES} -i ${RES} -O rc OUTPUT_VARIABLE rc_text RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${WINDRES} -i ${RES} failed: ${rc}")
endif()
if(NOT rc_text MATCHES "Type: \"TKZ\"[ \t\n]+Name: 105\\.")
  message(FATAL_ERROR "${RES} has no resource TKZ 105:\n${rc_text}")
endif()
file(READ ${RES} res_hex HEX)
file(READ ${PACKAGE} package_hex HEX)
string(FIND "${res_hex}" "${package_hex}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${RES} does not hold ${PACKAGE}")
endif()
message(STATUS "${RES}: TKZ 105 holds ${PACKAGE}")
