# The setup program imports only libraries that Windows takes from its own
# folder whatever lies beside the program: the known system libraries, and
# the common controls, which the manifest binds side by side. Any other
# import would be loaded from the download folder before the program's
# first instruction, so such a library is loaded by its full path instead.
cmake_policy(SET CMP0057 NEW)  # IN_LIST
set(allowed ADVAPI32.DLL COMCTL32.DLL GDI32.DLL KERNEL32.DLL MSVCRT.DLL OLE32.DLL OLEAUT32.DLL
            SHELL32.DLL USER32.DLL)
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${PROGRAM} failed (${rc})")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" lines "${out}")
if(lines STREQUAL "")
  message(FATAL_ERROR "no imports read from ${PROGRAM}")
endif()
foreach(line IN LISTS lines)
  string(REPLACE "DLL Name: " "" name "${line}")
  string(STRIP "${name}" name)
  string(TOUPPER "${name}" name)
  if(NOT name IN_LIST allowed)
    message(FATAL_ERROR "the setup program imports ${name}, which the system may load from "
                        "beside the program")
  endif()
  message(STATUS "imports ${name}")
endforeach()
