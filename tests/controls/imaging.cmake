tw_test(test_imaging
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ImageBlockTest.cpp
  DEPS tw_imaging)
