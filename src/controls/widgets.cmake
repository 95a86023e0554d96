# Custom controls: owner-drawn buttons, statics, edits, bars, word graph and
# image browser, over the drawing helpers.
tw_library(tw_controls WIDGETS
  SOURCES
    DrawHelpers.cpp
    ButtonRenderer.cpp
    FlatScrollBar.cpp
    OwnerButtons.cpp
    Statics.cpp
    ColorControls.cpp
    TabBar.cpp
    InplaceEdit.cpp
    GaugeCounter.cpp
    SelectorWindow.cpp
    ColorWheel.cpp
    BezierArrow.cpp
    WordBubble.cpp
    TitleControls.cpp
    SmallControls.cpp
    WordGraph.cpp
    ImageBrowser.cpp
    PresetImageDialog.cpp
    PictureCombo.cpp
  DEPS tw_platform tw_imaging tw_imaging_widgets tw_appcore)
