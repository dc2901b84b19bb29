# Shared build helpers for Morvelt modules.

set(MORVELT_WARNINGS
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wnon-virtual-dtor
  -Woverloaded-virtual -Wcast-qual -Wformat=2 -Wimplicit-fallthrough
  -Wmissing-declarations -Wnull-dereference -Werror)

# morvelt_warnings(<target>): the project's strict warning level.
function(morvelt_warnings target)
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${MORVELT_WARNINGS}>)
endfunction()

# morvelt_library(<Module> SOURCES ... [DEPS ...]): one static library per module,
# includes rooted at src/ so every header is named "<Module>/<File>.h".
function(morvelt_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  morvelt_warnings(${name})
endfunction()

# morvelt_test(<name> SOURCES ... DEPS ... [LABELS ...] [TIMEOUT s] [SERIAL]):
# (tests that need a display, a bus or a private HOME set them up themselves)
# one GoogleTest executable registered with CTest; each test runs as its own CTest case (with
# SERIAL, with no other test beside it).
function(morvelt_test name)
  cmake_parse_arguments(ARG "SERIAL" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # morvelt_fatal_failures: a failed ASSERT or a skip in a helper ends the whole test.
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} morvelt_fatal_failures GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    MORVELT_TEST_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures"
    MORVELT_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  morvelt_warnings(${name})
  # The libraries under test keep full optimisation; test code gains nothing from it and
  # compiles twice as fast without.
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_options(${name} PRIVATE -O0)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  # The data and locale folders default to the build tree's staged copies (see Platform/Paths).
  set(props TIMEOUT ${ARG_TIMEOUT})
  if(ARG_LABELS)
    list(APPEND props LABELS "${ARG_LABELS}")
  endif()
  if(ARG_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()

# morvelt_bench(<name> SOURCES ... DEPS ...): a Google Benchmark program in build/bench.
function(morvelt_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  # Benchmarks share the tests' support headers (throw-away folders, the test desktop).
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE MORVELT_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  morvelt_warnings(${name})
endfunction()
