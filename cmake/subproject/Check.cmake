# Check.cmake - configures and builds the outer project of this folder with
# the library as its subdirectory, then runs its tool.
#   cmake -DTALVO_DIR=<source> -DOUT=<build dir> -DGENERATOR=<gen> -P Check.cmake
foreach(v TALVO_DIR OUT GENERATOR)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "Check.cmake needs -D${v}=...")
  endif()
endforeach()

function(step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
endfunction()

step("configure" ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR} -B ${OUT} -G ${GENERATOR}
     -DTALVO_DIR=${TALVO_DIR}
     -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)
step("build" ${CMAKE_COMMAND} --build ${OUT} --target outer_tool -j 2)
step("run" ${OUT}/outer_tool)
message(STATUS "the library builds and links as a subdirectory of another project")
