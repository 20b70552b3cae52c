# Signs PROGRAM in place with osslsigncode (Authenticode, SHA-256, page
# hashes): the key and certificate from PKCS12, its password read by
# osslsigncode itself from PASSWORD_FILE, so it is on no command line and
# in no log; an RFC 3161 time stamp from TIMESTAMP_URL when one is given.
# A failed signing removes the program: an unsigned build never passes for
# a signed one.
foreach(v OSSLSIGNCODE PROGRAM PKCS12 PASSWORD_FILE)
  if(NOT ${v})
    message(FATAL_ERROR "sign.cmake: ${v} not given")
  endif()
endforeach()

set(signing "${PROGRAM}.signing")
set(args sign -pkcs12 "${PKCS12}" -readpass "${PASSWORD_FILE}" -h sha256 -ph -n Taviro
    -in "${PROGRAM}" -out "${signing}")
if(TIMESTAMP_URL)
  list(APPEND args -ts "${TIMESTAMP_URL}")
endif()
# The signing time is part of the signature: a release built with
# SOURCE_DATE_EPOCH signs at that time, so that it can be rebuilt exactly.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  list(APPEND args -time "$ENV{SOURCE_DATE_EPOCH}")
endif()

file(REMOVE "${signing}")
execute_process(COMMAND "${OSSLSIGNCODE}" ${args} RESULT_VARIABLE result OUTPUT_VARIABLE output
                ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  file(REMOVE "${PROGRAM}" "${signing}")
  message(FATAL_ERROR "signing ${PROGRAM} failed (${result}); the unsigned program was removed:\n${output}")
endif()
# osslsigncode makes its output without the linked program's mode bits.
file(CHMOD "${signing}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
     GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(RENAME "${signing}" "${PROGRAM}")
