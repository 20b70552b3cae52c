# `taviro-pack list` of the built setup program must equal that of the
# payload it was built with, and verify must pass on it.
foreach(what PROGRAM PAYLOAD)
  execute_process(COMMAND ${PACK} list ${${what}} RESULT_VARIABLE rc OUTPUT_VARIABLE out_${what}
                  ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "taviro-pack list ${${what}} failed (${rc}): ${err}")
  endif()
endforeach()
if(NOT out_PROGRAM STREQUAL out_PAYLOAD OR out_PAYLOAD STREQUAL "")
  message(FATAL_ERROR "listings differ:\n${out_PROGRAM}\n---\n${out_PAYLOAD}")
endif()
execute_process(COMMAND ${PACK} verify ${PROGRAM} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "taviro-pack verify ${PROGRAM} failed")
endif()
message(STATUS "${out_PROGRAM}")
