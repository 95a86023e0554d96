tw_test(test_appcore
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/CSVFileTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RandMTTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ThreadTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UserDiffDataTest.cpp
  DEPS tw_appcore)
