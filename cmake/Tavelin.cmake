# Helpers shared by every folder. A library named after its folder ("engine/base" -> engine_base),
# a GoogleTest suite, a benchmark and a fuzz target, each one line in its folder's CMakeLists.txt.

# Layers: every target made here is recorded with its folder; at the end of configuration the records,
# each target's libraries and the libraries' archives go to ${CMAKE_BINARY_DIR}/tavelin_targets.txt and
# tavelin_archives.txt. The layer check (tests/layers) holds every folder's includes against the
# libraries its targets declare, each library's declarations against the layer table cmake/layers.txt,
# each library's symbols against what it links, and the library graph for cycles. A new library needs
# nothing but correct DEPS (and, in a new top folder, a line in the table).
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
  # The libraries' archives, for the check that no library calls one it does not link.
  set(archives "")
  set(names "")
  foreach(record IN LISTS records)
    string(REPLACE " " ";" fields "${record}")
    list(GET fields 0 kind)
    list(GET fields 1 name)
    if(kind STREQUAL "library")
      string(APPEND archives "${name} $<TARGET_FILE:${name}>\n")
      list(APPEND names ${name})
    endif()
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/tavelin_archives.txt CONTENT "${archives}")
  if(TARGET layers_tests AND names)
    add_dependencies(layers_tests ${names})
  endif()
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

# tavelin_test(<name> SOURCES ... DEPS ...): one GoogleTest executable, its cases discovered by CTest, and
# the whole executable run once more as one test (<name>.whole).
function(tavelin_test name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  _tavelin_record(test ${name})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${TAVELIN_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  # Tests never touch the user's flash-memory directory.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300
                       ENVIRONMENT "TAVELIN_NAND=${CMAKE_BINARY_DIR}/test-nand/${name}")
  # The whole suite in one process too: a test that leaves process state behind fails a later one.
  add_test(NAME ${name}.whole COMMAND ${name})
  set_tests_properties(${name}.whole PROPERTIES TIMEOUT 900
                       ENVIRONMENT "TAVELIN_NAND=${CMAKE_BINARY_DIR}/test-nand/${name}.whole")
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

# tavelin_script_module(<name> SOURCES ... [REL <file>]): a compiled-script module: a shared object for
# this host whose imports bind by name to what the program exports (so its undefined symbols are left to
# the dynamic loader). With REL, make_rel packs it into that module file.
function(tavelin_script_module name)
  cmake_parse_arguments(A "" "REL" "SOURCES" ${ARGN})
  add_library(${name} SHARED ${A_SOURCES})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON PREFIX "" CXX_VISIBILITY_PRESET hidden)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${TAVELIN_WARNINGS} -fPIC)
  if(A_REL)
    add_custom_command(OUTPUT ${A_REL} COMMAND make_rel $<TARGET_FILE:${name}> ${A_REL}
                       DEPENDS ${name} make_rel VERBATIM)
    add_custom_target(${name}_rel ALL DEPENDS ${A_REL})
  endif()
endfunction()

# tavelin_exports(<target>): the program's symbols are exported, so a linked script module calls the engine
# and its script library by name; the script library is linked whole, as the module may call any of it.
function(tavelin_exports target)
  set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
  target_link_options(${target} PRIVATE "LINKER:--whole-archive" "$<TARGET_FILE:engine_script>"
                      "LINKER:--no-whole-archive")
  add_dependencies(${target} engine_script)
endfunction()
