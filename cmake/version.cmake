# The version of DUDAZAVU, kept here only: project() takes it, and from there --version, the
# man page and the packages. `cmake -P cmake/version.cmake` prints it for the scripts.
set(DZ_VERSION 3.0.0)
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo ${DZ_VERSION})
endif()
