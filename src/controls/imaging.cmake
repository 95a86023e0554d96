# The image engine: image object, image files, image blocks, resampling.
tw_library(tw_imaging
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ISImageEx.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ImageFiles.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ImageCollection.cpp
    ${CMAKE_CURRENT_LIST_DIR}/NamedImageCache.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Resample.cpp
  DEPS tw_platform PkgConfig::MAGICKXX PkgConfig::WEBP)

# The PNG picture window.
tw_library(tw_imaging_widgets WIDGETS
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/PNGImageWnd.cpp
  DEPS tw_imaging tw_appcore)
