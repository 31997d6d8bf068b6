# Helpers shared by every area's CMakeLists.txt.
#
# talvo_library(name [DIRS d...] [SOURCES s...] [EXCLUDE f...] [DEPS t...] [PRIVATE_DEPS t...])
#   A static library of every *.cpp in the given directories and of the given
#   sources (both relative to the calling CMakeLists), less the file names in
#   EXCLUDE, with src/ as its include root.
# talvo_shared_object(name SOURCES s... DEPS t...)
#   A shared object of the sources over the static libraries in DEPS, linked
#   whole and hidden: only what the sources export by hand is visible.
# talvo_tests(name DIRS d... [DEPS t...])
#   One GoogleTest binary from every *_test.cpp in DIRS, registered with CTest;
#   nothing when TALVO_TESTS is off.
# talvo_bench(name SOURCES s... [DEPS t...])
#   One Google Benchmark binary; with the tests, also the CTest test
#   bench_<name> (label bench), which runs each of its benchmarks once at the
#   short sizes (TALVO_BENCH_CURTO) and fails on a crash or a benchmark's error
#   (leaks of system libraries listed in the calling directory's lsan.supp
#   left out).
# talvo_fuzz(name SOURCES s... DEPS t...)
#   A libFuzzer target, built only with -DTALVO_FUZZ=ON under clang; the
#   libraries in DEPS are instrumented for coverage.
#
# Every dependency named must be a target by the end of the configure step
# (a library of ours, or an imported one such as PkgConfig::SQLITE3 or
# Talvo::dl); a missing one fails the configure step instead of being dropped.

set(TALVO_SRC_ROOT ${CMAKE_CURRENT_LIST_DIR}/../src)
set(TALVO_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})
cmake_path(NORMAL_PATH TALVO_SRC_ROOT)
set(CMAKE_LINK_LIBRARIES_ONLY_TARGETS ON)

# The dynamic loader's library as a target.
if(NOT TARGET Talvo::dl)
  add_library(Talvo::dl INTERFACE IMPORTED)
  set_target_properties(Talvo::dl PROPERTIES INTERFACE_LINK_LIBRARIES "${CMAKE_DL_LIBS}")
endif()

function(talvo_library name)
  cmake_parse_arguments(A "" "" "DIRS;SOURCES;EXCLUDE;DEPS;PRIVATE_DEPS" ${ARGN})
  set(srcs)
  foreach(d IN LISTS A_DIRS)
    file(GLOB s CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp)
    list(APPEND srcs ${s})
  endforeach()
  foreach(s IN LISTS A_SOURCES)
    list(APPEND srcs ${CMAKE_CURRENT_SOURCE_DIR}/${s})
  endforeach()
  foreach(f IN LISTS A_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "/${f}$")
  endforeach()
  if(NOT srcs)
    # Headers only so far: an interface target keeps dependants linking.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${TALVO_SRC_ROOT})
    target_link_libraries(${name} INTERFACE ${A_DEPS} ${A_PRIVATE_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${TALVO_SRC_ROOT})
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
endfunction()

# Every static library of ours that `target` pulls in, itself included,
# lowest layer last.
function(talvo_static_closure target out)
  set(seen)
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo t)
    if(NOT TARGET ${t} OR t IN_LIST seen)
      continue()
    endif()
    get_target_property(kind ${t} TYPE)
    get_target_property(imported ${t} IMPORTED)
    if(NOT kind STREQUAL "STATIC_LIBRARY" OR imported)
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(deps ${t} LINK_LIBRARIES)
    if(deps)
      list(APPEND todo ${deps})
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Our static libraries are linked whole ahead of the sources, so that their
# initialisers run (lowest layer first) before the sources' own; everything
# but what the sources mark visible stays hidden.
# The archives are listed once every area is configured (a deferred call in
# the project's top directory), so a layer defined later is not left out.
function(talvo_shared_object name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} SHARED ${A_SOURCES})
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden
                        VISIBILITY_INLINES_HIDDEN ON PREFIX "lib")
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  target_link_options(${name} PRIVATE "LINKER:--version-script=${TALVO_CMAKE_DIR}/SharedObject.map")
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${TALVO_CMAKE_DIR}/SharedObject.map)
  # A deferred call expands its arguments when it runs: pass the values now.
  cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL _talvo_link_whole ${name} ${A_DEPS})")
endfunction()

function(_talvo_link_whole name)
  set(archives)
  foreach(d IN LISTS ARGN)
    talvo_static_closure(${d} c)
    list(APPEND archives ${c})
  endforeach()
  list(REMOVE_DUPLICATES archives)
  list(REVERSE archives)
  set(whole "")
  foreach(a IN LISTS archives)
    string(APPEND whole " $<TARGET_FILE:${a}>")
    add_dependencies(${name} ${a})
  endforeach()
  target_link_options(${name} PRIVATE
    "SHELL:-Wl,--whole-archive${whole} -Wl,--no-whole-archive"
    "LINKER:--exclude-libs,ALL")
endfunction()

function(talvo_tests name)
  if(NOT TALVO_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "DIRS;DEPS" ${ARGN})
  set(srcs)
  foreach(d IN LISTS A_DIRS)
    file(GLOB s CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*_test.cpp)
    list(APPEND srcs ${s})
  endforeach()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${TALVO_SRC_ROOT})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1
           WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()

function(talvo_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${TALVO_SRC_ROOT})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark benchmark::benchmark_main)
  if(TALVO_TESTS)
    set(env "TALVO_BENCH_CURTO=1;QT_QPA_PLATFORM=offscreen")
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/lsan.supp)
      list(APPEND env "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/lsan.supp")
    endif()
    add_test(NAME bench_${name} COMMAND ${name} --benchmark_min_time=0)
    set_tests_properties(bench_${name} PROPERTIES LABELS bench ENVIRONMENT "${env}"
                         FAIL_REGULAR_EXPRESSION "ERROR OCCURRED")
  endif()
endfunction()

function(talvo_fuzz name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT TALVO_FUZZ OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  foreach(t IN LISTS A_DEPS)
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      target_compile_options(${t} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
  endforeach()
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${TALVO_SRC_ROOT})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${A_DEPS})
endfunction()
