# Tests of the cross build run under Wine, in one prefix per build tree.
set(TAVIRO_WINE_PREFIX "${CMAKE_BINARY_DIR}/wineprefix" CACHE PATH
    "Wine prefix the Win32 tests run in")
set(CMAKE_CROSSCOMPILING_EMULATOR
    "${CMAKE_SOURCE_DIR}/tests/wine/wine-run;${TAVIRO_WINE_PREFIX}")

# The host tool that packs payloads, from the native build tree.
set(TAVIRO_PACK "${CMAKE_SOURCE_DIR}/build/native/tools/taviro-pack/taviro-pack" CACHE FILEPATH
    "taviro-pack built for this machine")
if(NOT EXISTS "${TAVIRO_PACK}")
  message(FATAL_ERROR "taviro-pack not found at ${TAVIRO_PACK}: build the native preset first "
                      "(cmake --preset native && cmake --build --preset native), or set TAVIRO_PACK.")
endif()

# Packs MANIFEST into OUTPUT (and its SHA-256 into OUTPUT.sha256) at build
# time; the tool names the files it read in a depfile, so a changed product
# file repacks. With UNINSTALLER (a target), that program is packed as the
# product's uninstaller where the manifest lists none.
function(taviro_pack_payload output manifest)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "UNINSTALLER" "")
  set(uninstaller_option)
  if(arg_UNINSTALLER)
    set(uninstaller_option --uninstaller "$<TARGET_FILE:${arg_UNINSTALLER}>")
  endif()
  add_custom_command(
    OUTPUT "${output}" "${output}.sha256"
    COMMAND "${TAVIRO_PACK}" pack "${manifest}" -o "${output}" --depfile "${output}.d"
            ${uninstaller_option}
    DEPENDS "${manifest}" "${TAVIRO_PACK}" ${arg_UNINSTALLER} ${arg_UNPARSED_ARGUMENTS}
    DEPFILE "${output}.d"
    COMMENT "Packing ${manifest}"
    VERBATIM)
endfunction()

# Writes OUTPUT, the header the programs built for the product (the setup
# program and the uninstaller) are compiled with, from MANIFEST's [product]
# table alone, so it is there before any file of the payload is built.
function(taviro_product_header output manifest)
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${TAVIRO_PACK}" header "${manifest}" -o "${output}" --depfile "${output}.d"
    DEPENDS "${manifest}" "${TAVIRO_PACK}"
    DEPFILE "${output}.d"
    COMMENT "Writing the product header from ${manifest}"
    VERBATIM)
endfunction()

# GoogleTest built for Windows from Debian's sources; nothing is downloaded.
# Without them (a machine set up only to run the program, scripts/run) the
# program builds and the Win32 tests are left out.
if(NOT EXISTS /usr/src/googletest/CMakeLists.txt)
  message(STATUS "No GoogleTest sources in /usr/src/googletest: the Win32 tests are left out")
  set(TAVIRO_WIN32_TESTS OFF)
  return()
endif()
set(TAVIRO_WIN32_TESTS ON)
include(FetchContent)
FetchContent_Declare(googletest SOURCE_DIR /usr/src/googletest)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
FetchContent_MakeAvailable(googletest)
foreach(t gtest gtest_main)
  target_compile_options(${t} PRIVATE -O1 -w)
endforeach()

include(GoogleTest)
# taviro_win32_test(NAME SOURCES... [LOCK RESOURCE]): a GoogleTest program
# whose cases run as ctest tests under Wine; cases sharing a LOCK resource
# (the prefix's desktop, registry...) never run at the same time.
function(taviro_win32_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "LOCK" "")
  add_executable(${name} ${arg_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE gtest_main)
  target_link_options(${name} PRIVATE -static)
  set(properties TIMEOUT 120 LABELS win32)
  if(arg_LOCK)
    list(APPEND properties RESOURCE_LOCK ${arg_LOCK})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                       PROPERTIES ${properties})
endfunction()
