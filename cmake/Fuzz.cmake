# The fuzz build (`make fuzz`): clang with libFuzzer's coverage, AddressSanitizer and
# UndefinedBehaviorSanitizer on every library, so a finding in any of them stops the run.
option(MORVELT_FUZZ "Build the fuzz targets as libFuzzer programs with the sanitizers (clang)" OFF)

if(MORVELT_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "MORVELT_FUZZ needs clang (CC=clang CXX=clang++)")
  endif()
  set(MORVELT_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=all)
  add_compile_options(${MORVELT_SANITIZERS} -fsanitize=fuzzer-no-link -fno-omit-frame-pointer -g)
  add_link_options(${MORVELT_SANITIZERS})
  # Another compiler's warnings are shown but do not stop this build.
  list(REMOVE_ITEM MORVELT_WARNINGS -Werror)
endif()
