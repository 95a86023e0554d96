# Helpers shared by every subsystem's CMakeLists.txt.
#
# tw_library(NAME SOURCES ... [DEPS ...] [WIDGETS])
#   A static library of one subsystem (or one layer of it). Sources are relative
#   to the calling folder. Everything under src/ is on the include path, so code
#   includes "platform/Archive.h", "language/WordStore.h" and so on.
#   WIDGETS links Qt Widgets and uses the widget precompiled header; without it
#   the library gets Qt Core/Gui only (models never include QtWidgets headers).
#
# tw_test(NAME SOURCES ... DEPS ...)
#   One GoogleTest runner registered with CTest; runs headless.
#
# tw_fuzz(NAME SOURCES ... DEPS ...)
#   One libFuzzer target (TW_FUZZ=ON with clang); fuzz/README.md says how to run it.
#
# tw_bench(NAME SOURCES ... DEPS ...)
#   One Google Benchmark executable; built by the "benchmarks" target, never run by tests.

set(TW_SRC_DIR ${CMAKE_SOURCE_DIR}/src)

# Precompiled headers: one per family (model libraries, widget libraries, test runners), compiled
# once by a small host target and reused by every target of the family. A header costs about 160 MB
# and 20 s to compile, so one per target made a clean build much slower and larger. Reuse needs the
# same compiler flags in the whole family: the image engine's flags are global (CMakeLists.txt).
function(tw_pch_host host header)
  if(NOT TARGET ${host})
    add_library(${host} OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch_host.cpp)
    set_target_properties(${host} PROPERTIES AUTOMOC OFF)
    target_include_directories(${host} PRIVATE ${TW_SRC_DIR} ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(${host} PRIVATE ${ARGN})
    target_precompile_headers(${host} PRIVATE ${header})
  endif()
endfunction()

function(tw_library name)
  cmake_parse_arguments(A "WIDGETS" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${TW_SRC_DIR})
  target_link_libraries(${name} PUBLIC Qt6::Core Qt6::Gui ${A_DEPS})
  if(A_WIDGETS)
    target_link_libraries(${name} PUBLIC Qt6::Widgets Qt6::PrintSupport)
    tw_pch_host(tw_pch_widgets ${TW_SRC_DIR}/platform/pch_widgets.h
                Qt6::Core Qt6::Gui Qt6::Widgets Qt6::PrintSupport)
    target_precompile_headers(${name} REUSE_FROM tw_pch_widgets)
  else()
    tw_pch_host(tw_pch_core ${TW_SRC_DIR}/platform/pch_core.h Qt6::Core Qt6::Gui)
    target_precompile_headers(${name} REUSE_FROM tw_pch_core)
  endif()
endfunction()

function(tw_test name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${A_DEPS} tw_testsupport GTest::gtest GTest::gmock)
  # Every runner links the widget defaults through tw_testsupport, so all share one header.
  tw_pch_host(tw_pch_tests ${CMAKE_SOURCE_DIR}/tests/pch_tests.h
              Qt6::Core Qt6::Gui Qt6::Widgets Qt6::PrintSupport GTest::gtest GTest::gmock)
  target_precompile_headers(${name} REUSE_FROM tw_pch_tests)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TW_SOURCE_DIR=${CMAKE_SOURCE_DIR};TW_PROGRAM_DIR=${TW_OUTPUT_DIR}"
    TIMEOUT 900)
endfunction()

function(tw_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} EXCLUDE_FROM_ALL ${A_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/bench)
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark)
  add_dependencies(benchmarks ${name})
endfunction()

function(tw_fuzz name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  # Every target ships its seeds (twFuzzSeeds); FuzzSeeds.cpp plants them.
  add_executable(${name} ${A_SOURCES} ${CMAKE_SOURCE_DIR}/fuzz/FuzzSeeds.cpp)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/fuzz)
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()
