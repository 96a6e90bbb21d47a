# Writes the sample TL.COM of every version with the Windows tlsample (under EMULATOR) and
# with the native one, and fails unless they are the same bytes.
foreach(version 1.01 2.00 2.50 2.51 3.00)
  foreach(side windows native)
    set(dir ${WORK}/${side}-${version})
    file(REMOVE_RECURSE ${dir})
    file(MAKE_DIRECTORY ${dir})
  endforeach()
  execute_process(COMMAND ${NATIVE} ${version} ${WORK}/native-${version} RESULT_VARIABLE native)
  # Relative, so that the Windows program reaches it through its current directory.
  execute_process(COMMAND ${EMULATOR} ${WINDOWS} ${version} windows-${version}
                  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE windows OUTPUT_QUIET)
  if(NOT native EQUAL 0 OR NOT windows EQUAL 0)
    message(FATAL_ERROR "tlsample ${version}: native exit ${native}, Windows exit ${windows}")
  endif()
  file(SHA256 ${WORK}/native-${version}/TL.COM native_hash)
  file(SHA256 ${WORK}/windows-${version}/TL.COM windows_hash)
  if(NOT native_hash STREQUAL windows_hash)
    message(FATAL_ERROR "tlsample ${version}: the Windows TL.COM differs from the native one")
  endif()
  message(STATUS "tlsample ${version}: the same ${native_hash}")
endforeach()
