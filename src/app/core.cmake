tw_library(tw_appcore
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/CSVFile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RandMT.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Thread.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UserDiffData.cpp
  DEPS tw_platform)
