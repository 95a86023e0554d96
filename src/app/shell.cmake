add_executable(tamblewick main.cpp)
target_link_libraries(tamblewick PRIVATE tw_platform Qt6::Widgets)
