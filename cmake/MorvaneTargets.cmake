# Shared compile settings and the helpers every folder uses to declare its library, tests and fuzzers.

add_library(morvane_options INTERFACE)
target_compile_options(morvane_options INTERFACE -Wall -Wextra)
# The sanitizer build's debug information. -g1 keeps the line tables and function names that the sanitizers'
# reports show and drops the descriptions of local variables, which made every object about 2.5 times as large,
# every test program about 200 MB and the compile about a third slower. A debugging session that needs the
# variables configures with -DMORVANE_SANITIZE_DEBUG_INFO=-g.
set(MORVANE_SANITIZE_DEBUG_INFO "-g1" CACHE STRING "Debug information level of the sanitizer build")
if(MORVANE_SANITIZE)
  # -O1 keeps the sanitized test run quick enough for CI while keeping stack traces readable. The test programs'
  # own sources (marked MORVANE_TEST_CODE by morvane_test) are -O0: the time a test run spends is in the code
  # under test, while optimising the expanded assertions and fixtures was about a third of their compile.
  target_compile_options(morvane_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer
    $<IF:$<BOOL:$<TARGET_PROPERTY:MORVANE_TEST_CODE>>,-O0,-O1> ${MORVANE_SANITIZE_DEBUG_INFO})
  target_link_options(morvane_options INTERFACE -fsanitize=address,undefined)
endif()
# lld links the large sanitized programs in about half the time of the default linker; the build uses it when the
# toolchain can.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld MORVANE_HAVE_LLD)
if(MORVANE_HAVE_LLD)
  target_link_options(morvane_options INTERFACE -fuse-ld=lld)
endif()
if(MORVANE_FUZZ)
  target_compile_options(morvane_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  target_link_options(morvane_options INTERFACE -fsanitize=address,undefined)
endif()

# morvane_include_root(out): the include root of the folder being configured. A header is named by its path
# from its root: engine/ for the engine's libraries ("core/qxEngine.h"), game/ for the game
# ("script/machinery/qxTrigger.h") and the project's root for the rest ("ui/qxWidget.h", "tools/SampleWorld.h",
# "frontend/profile/qxProfile.h"), so every header has one name wherever it is included from.
function(morvane_include_root out)
  file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  if(folder MATCHES "^engine/")
    set(${out} "${PROJECT_SOURCE_DIR}/engine" PARENT_SCOPE)
  elseif(folder MATCHES "^game(/|$)")
    set(${out} "${PROJECT_SOURCE_DIR}/game" PARENT_SCOPE)
  else()
    set(${out} "${PROJECT_SOURCE_DIR}" PARENT_SCOPE)
  endif()
endfunction()

# The libraries' sources are compiled in unity batches too: most of a source file's compile is the standard and
# engine headers it includes, parsed again in every file, and a batch parses them once. Names at file scope are
# shared by a batch's files, as in the test programs, so each file names its own helpers distinctly; the header
# check still compiles every public header alone. 1 compiles each file alone.
set(MORVANE_UNITY_BATCH 8 CACHE STRING "Source files of a library compiled together as one unit (1: each alone)")

# morvane_library(name SOURCES ... [DEPS ...]): one static library per folder of the layout; its include root
# is public, its own folder is on no include path.
function(morvane_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  if(MORVANE_UNITY_BATCH GREATER 1)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${MORVANE_UNITY_BATCH})
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  morvane_include_root(root)
  target_include_directories(${name} PUBLIC ${root})
  target_link_libraries(${name} PUBLIC morvane_options ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# morvane_test_code(target): compiles a test program's own sources the way test code is compiled. Most of a test
# file's object code is the inline code of the fixture and GoogleTest headers it includes, compiled again in
# every file; a unity build compiles a batch of the program's files as one unit, so that this is done once per
# batch and the build of the test programs costs about a third. Names at file scope (an anonymous namespace, a
# static function) are then shared by the batch's files: each file names its own helpers distinctly. The
# warning about types of an anonymous namespace used by another file's types means nothing in a unit made of
# source files.
set(MORVANE_TEST_UNITY_BATCH 8 CACHE STRING "Source files of a test program compiled together as one unit")
function(morvane_test_code target)
  set_target_properties(${target} PROPERTIES MORVANE_TEST_CODE ON UNITY_BUILD ON
    UNITY_BUILD_BATCH_SIZE ${MORVANE_TEST_UNITY_BATCH})
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
endfunction()

# morvane_test(name [SERIAL] SOURCES ... DEPS ... [ENV ...] [FIXTURES ...]): a GoogleTest executable whose suites
# CTest discovers once it is built: a CTest test for each suite, named "name:Suite", runs the suite's cases in one
# process (cmake/RunTestSuite.sh). FIXTURES names CTest fixtures every suite needs (the sample folder:
# "sample_data"). SERIAL runs the suites alone, for tests that pace themselves against a real-time device and must
# not share the cores.
function(morvane_test name)
  if(NOT MORVANE_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "SERIAL" "" "SOURCES;DEPS;ENV;FIXTURES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE morvane_options ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  morvane_test_code(${name})
  # The suites are listed by the program itself once it is linked, so that a suite added to a test file needs no
  # change here; until the program is built, a test of its name says so.
  set(tests "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake")
  add_custom_command(TARGET ${name} POST_BUILD
    BYPRODUCTS "${tests}"
    COMMAND "${CMAKE_COMMAND}" -D "TEST_TARGET=${name}" -D "TEST_EXECUTABLE=$<TARGET_FILE:${name}>"
      -D "TEST_WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR}" -D "RUNNER=${PROJECT_SOURCE_DIR}/cmake/RunTestSuite.sh"
      -D "CTEST_FILE=${tests}" -D DISCOVERY_TIMEOUT=60 -P "${PROJECT_SOURCE_DIR}/cmake/MorvaneTestSuites.cmake"
    VERBATIM)
  set(include "${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake")
  file(WRITE "${include}" "if(EXISTS [==[${tests}]==])\n  include([==[${tests}]==])\n"
    "else()\n  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include}")
  # The environment and fixtures are set by a script that CTest reads after the suites, on the list of test names
  # the suites' file leaves behind: the list of suites is known only once the program is built.
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake")
  set(properties "ENVIRONMENT [==[${MORVANE_TEST_ENV};${ARG_ENV}]==]")
  if(ARG_FIXTURES)
    string(APPEND properties " FIXTURES_REQUIRED [==[${ARG_FIXTURES}]==]")
  endif()
  if(ARG_SERIAL)
    string(APPEND properties " RUN_SERIAL TRUE")
  endif()
  file(WRITE "${script}"
    "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES ${properties})\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()

# morvane_fuzzer(name SOURCE file DEPS ... SEEDS dir ... [FIXTURES ...]): a libFuzzer target. In a fuzz build
# (clang, MORVANE_FUZZ) it links libFuzzer; in every other build the same entry point is linked with a small
# driver that replays the seed folders, so each seed runs under the sanitizers as a regression test. Seeds
# taken from the sample folder name the fixture "sample_data", which writes it first.
function(morvane_fuzzer name)
  cmake_parse_arguments(ARG "" "SOURCE" "DEPS;FIXTURES;SEEDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCE})
  target_link_libraries(${name} PRIVATE morvane_options ${ARG_DEPS})
  # One line of seed folders, separated by spaces, for scripts/fuzz.sh.
  string(REPLACE ";" " " seed_line "${ARG_SEEDS}")
  file(WRITE ${PROJECT_BINARY_DIR}/fuzz-seeds/${name} "# seeds: ${seed_line}\n")
  if(MORVANE_FUZZ)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    # The replay driver is compiled once for every target.
    if(NOT TARGET morvane_fuzz_replay)
      add_library(morvane_fuzz_replay OBJECT ${PROJECT_SOURCE_DIR}/cmake/FuzzReplayMain.cpp)
      target_link_libraries(morvane_fuzz_replay PRIVATE morvane_options)
    endif()
    target_link_libraries(${name} PRIVATE morvane_fuzz_replay)
    if(MORVANE_TESTS AND ARG_SEEDS)
      add_test(NAME ${name}.replay COMMAND ${name} ${ARG_SEEDS})
      set_tests_properties(${name}.replay PROPERTIES ENVIRONMENT "${MORVANE_TEST_ENV}")
      if(ARG_FIXTURES)
        set_tests_properties(${name}.replay PROPERTIES FIXTURES_REQUIRED "${ARG_FIXTURES}")
      endif()
    endif()
  endif()
endfunction()

# Leak checks stay on; the suppressions file names only third-party libraries, each with its reason.
set(MORVANE_TEST_ENV
  # The leak check's walk over dynamically loaded libraries' thread-local blocks reads a stale entry and dies
  # with this toolchain's sanitizer and C library, depending only on the process's layout (a longer argument
  # list is enough); those blocks are heap blocks reached through the thread's own vector, which is scanned
  # anyway, so __tls_get_addr is not followed.
  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:intercept_tls_get_addr=0"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
  # Every game a test plays compiles the same shaders on llvmpipe as it starts; Mesa keeps their disk cache in
  # the build tree, shared by the tests of one build and never the user's. The cache's writer thread is joined
  # by Mesa's own exit handler, which runs before the leak check's.
  "MESA_SHADER_CACHE_DIR=${CMAKE_BINARY_DIR}/mesa-shader-cache"
  # llvmpipe rasterises on the drawing thread: its worker threads could otherwise still be tearing down while
  # the leak check stops the world at exit.
  "LP_NUM_THREADS=0"
  "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/scripts/lsan.supp:print_suppressions=0")
