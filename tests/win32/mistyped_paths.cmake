# The Windows program imports into the TL.COM that a path names, and never into the TL.COM of
# the directory above a mistyped one: each of those is "not found" (exit 2) and the TL.COM
# there keeps its bytes. Under Wine the host's root is drive Z:.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/Games/TLV)
execute_process(COMMAND ${EMULATOR} ${TLSAMPLE} 3.00 . WORKING_DIRECTORY ${WORK}
                RESULT_VARIABLE made OUTPUT_QUIET)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "tlsample: exit ${made}")
endif()
file(COPY ${WORK}/TL.COM DESTINATION ${WORK}/Games/TLV)
file(WRITE ${WORK}/pref.toml "[printer_codes]\nreset = \"1B 45\"\n")
file(SHA256 ${WORK}/TL.COM above)
set(drive "Z:${WORK}")
foreach(typed "Gmaes/TLV" "Games/TLVX" "My Gmaes/TLV" "My Gmaes\\TLV" "Gmaes\\TLV"
              "${drive}/Gmaes/TLV" "${drive}/My Gmaes/TLV" "Games,TLV")
  execute_process(COMMAND ${EMULATOR} ${PROGRAM} --import pref.toml ${typed}
                  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  file(SHA256 ${WORK}/TL.COM now)
  if(NOT status EQUAL 2 OR NOT now STREQUAL above)
    message(FATAL_ERROR "[${typed}]: exit ${status}, TL.COM above it changed: ${out}${err}")
  endif()
endforeach()
execute_process(COMMAND ${EMULATOR} ${PROGRAM} --import pref.toml ${drive}/Games/TLV
                WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
file(SHA256 ${WORK}/Games/TLV/TL.COM changed)
if(NOT status EQUAL 0 OR changed STREQUAL above)
  message(FATAL_ERROR "the right path: exit ${status}: ${out}${err}")
endif()
