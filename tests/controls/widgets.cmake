tw_test(test_controls
  SOURCES
    test_draw_helpers.cpp
    test_button_renderer.cpp
    test_scroll_statics.cpp
    test_color_controls.cpp
    test_tab_bar.cpp
    test_inplace_edit.cpp
    test_gauge_selector.cpp
    test_color_wheel.cpp
    test_drawing_pieces.cpp
    test_small_controls.cpp
    test_word_graph.cpp
    test_image_browser.cpp
    test_render_sheets.cpp
  DEPS tw_controls Qt6::Test)
