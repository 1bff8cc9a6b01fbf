# Regenerates the bitmap table from scripts/make_art.py into a temporary
# file and fails when it differs from the one in the tree: the drawings and
# src/res/bitmaps.cpp never drift apart.
#   cmake -DPYTHON=... -DSOURCE_DIR=... -DOUT=... -P check_bitmaps.cmake
execute_process(COMMAND ${PYTHON} ${SOURCE_DIR}/scripts/make_art.py --out ${OUT}
  RESULT_VARIABLE generated OUTPUT_QUIET)
if(NOT generated EQUAL 0)
  message(FATAL_ERROR "scripts/make_art.py failed (${generated})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${SOURCE_DIR}/src/res/bitmaps.cpp
  RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  message(FATAL_ERROR "src/res/bitmaps.cpp is not what scripts/make_art.py makes: run it and commit the result")
endif()
