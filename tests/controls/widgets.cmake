tw_test(test_controls
  SOURCES
    test_draw_helpers.cpp
    test_button_renderer.cpp
  DEPS tw_controls Qt6::Test)
