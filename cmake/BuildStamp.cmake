# Writes the build's number and commit into a header, at every build, touching the header only
# when they changed: the number is the count of commits up to the one built, the commit its
# short hash. A tree without git (a release archive) takes the cache values MORVELT_BUILD_NUMBER
# and MORVELT_BUILD_COMMIT, else leaves them empty and the program says it does not know.
#
#   cmake -DSOURCE_DIR=<tree> -DOUTPUT=<header> [-DNUMBER=<n>] [-DCOMMIT=<hash>] -P BuildStamp.cmake

set(number "${NUMBER}")
set(commit "${COMMIT}")
find_program(GIT git)
if(GIT AND (number STREQUAL "" OR commit STREQUAL ""))
  execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" rev-list --count HEAD
    OUTPUT_VARIABLE counted OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE countFailed ERROR_QUIET)
  execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" rev-parse --short=7 HEAD
    OUTPUT_VARIABLE hash OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE hashFailed ERROR_QUIET)
  if(number STREQUAL "" AND countFailed EQUAL 0 AND counted MATCHES "^[0-9]+$")
    set(number "${counted}")
  endif()
  if(commit STREQUAL "" AND hashFailed EQUAL 0 AND hash MATCHES "^[0-9a-f]+$")
    set(commit "${hash}")
  endif()
endif()

set(text "#pragma once\n// Written by cmake/BuildStamp.cmake at every build.\n")
string(APPEND text "#define MORVELT_BUILD_NUMBER \"${number}\"\n#define MORVELT_BUILD_COMMIT \"${commit}\"\n")
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
