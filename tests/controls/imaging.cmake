tw_test(test_imaging
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ImageBlockTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ImageFilesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ImageObjectTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PNGImageWndTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ResampleTest.cpp
  DEPS tw_imaging tw_imaging_widgets Qt6::Test)
