# The application shell: application object, main frame, panes, child frames.
tw_library(tw_app WIDGETS
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/App.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ChildFrame.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GlobalDg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/KnownProjects.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LanguageAccess.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LanguageWorker.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MainFrame.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MigrateDlg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Migration.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Panes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ShellServices.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StandIns.cpp
  DEPS tw_appcore tw_controls tw_language tw_project QScintilla::QScintilla)

add_executable(tamblewick ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(tamblewick PRIVATE tw_app)
