# Helpers shared by every folder. A library named after its folder ("engine/base" -> engine_base),
# a GoogleTest suite, a benchmark and a fuzz target, each one line in its folder's CMakeLists.txt.

# Layers: every target made here is recorded with its folder; at the end of configuration the records and
# each target's libraries go to ${CMAKE_BINARY_DIR}/tavelin_targets.txt, where the layer check
# (tests/layers) holds every folder's includes against the libraries the folder's targets declare, and
# each library's declarations against the layer table cmake/layers.txt. A new library needs nothing
# but correct DEPS (and, in a new top folder, a line in the table).
function(_tavelin_record kind name)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(GLOBAL APPEND PROPERTY TAVELIN_TARGETS "${kind} ${name} ${folder}")
endfunction()

function(_tavelin_write_targets)
  get_property(records GLOBAL PROPERTY TAVELIN_TARGETS)
  set(text "# kind name folder | libraries | interface libraries (written by cmake/Tavelin.cmake)\n")
  foreach(record IN LISTS records)
    string(REPLACE " " ";" fields "${record}")
    list(GET fields 1 name)
    set(columns "")
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(libraries ${name} ${property})
      if(NOT libraries)
        set(libraries "")
      endif()
      list(JOIN libraries " " libraries)
      string(APPEND columns " | ${libraries}")
    endforeach()
    string(APPEND text "${record}${columns}\n")
  endforeach()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/tavelin_targets.txt CONTENT "${text}")
endfunction()
cmake_language(DEFER CALL _tavelin_write_targets)

# tavelin_library(<name> SOURCES ... [DEPS ...] [SYSTEM_DEPS ...])
function(tavelin_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;SYSTEM_DEPS" ${ARGN})
  _tavelin_record(library ${name})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${TAVELIN_WARNINGS})
  target_link_libraries(${name} PUBLIC ${A_DEPS} ${A_SYSTEM_DEPS})
endfunction()

# tavelin_test(<name> SOURCES ... DEPS ...): one GoogleTest executable, its cases discovered by CTest.
function(tavelin_test name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  _tavelin_record(test ${name})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${TAVELIN_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  # Tests never touch the user's flash-memory directory.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300
                       ENVIRONMENT "TAVELIN_NAND=${CMAKE_BINARY_DIR}/test-nand/${name}")
endfunction()

# tavelin_bench(<name> SOURCES ... DEPS ...): a Google Benchmark program (not run by CTest).
function(tavelin_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT benchmark_FOUND)
    return()
  endif()
  _tavelin_record(bench ${name})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${TAVELIN_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# tavelin_fuzz(<name> SOURCE <file> DEPS ...): a libFuzzer target. With TAVELIN_FUZZ it links libFuzzer;
# otherwise it links our replay driver and runs as a CTest test over fuzz/corpus/<name>/ plus seeded
# random mutations.
function(tavelin_fuzz name)
  cmake_parse_arguments(A "" "SOURCE" "DEPS" ${ARGN})
  _tavelin_record(fuzz ${name})
  add_executable(${name} ${A_SOURCE})
  target_compile_options(${name} PRIVATE ${TAVELIN_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  if(TAVELIN_FUZZ)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/replay_driver.cc)
    add_test(NAME fuzz.${name}
             COMMAND ${name} ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name} 2000)
    set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT 300)
  endif()
endfunction()
