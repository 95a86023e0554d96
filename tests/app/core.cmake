tw_test(test_appcore
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ThreadTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RandMTTest.cpp
  DEPS tw_appcore)
