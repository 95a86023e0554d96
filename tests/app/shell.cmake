tw_test(test_shell
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ShellModelTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LanguageWorkerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MainFrameTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StandInsTest.cpp
  DEPS tw_app)
