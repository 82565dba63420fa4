# Pictures: the picture value helpers, picture files, styled text, the
# clipboard and the imaging control widget.
target_sources(marlo_platform PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/filecommit.cpp
    ${CMAKE_CURRENT_LIST_DIR}/picture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/picturebmp.cpp
    ${CMAKE_CURRENT_LIST_DIR}/picturecheck.cpp
    ${CMAKE_CURRENT_LIST_DIR}/picturefile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/picturegif.cpp
    ${CMAKE_CURRENT_LIST_DIR}/picturejpeg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/picturemagick.cpp
    ${CMAKE_CURRENT_LIST_DIR}/picturepsd.cpp
    ${CMAKE_CURRENT_LIST_DIR}/picturequantize.cpp
    ${CMAKE_CURRENT_LIST_DIR}/picturetarga.cpp
    ${CMAKE_CURRENT_LIST_DIR}/picturetiff.cpp
    ${CMAKE_CURRENT_LIST_DIR}/textdraw.cpp
    ${CMAKE_CURRENT_LIST_DIR}/clipboard.cpp
    ${CMAKE_CURRENT_LIST_DIR}/imagingview.cpp
    ${CMAKE_CURRENT_LIST_DIR}/imagingcontrol.cpp
    ${CMAKE_CURRENT_LIST_DIR}/imagingcontrol.h
)
find_package(JPEG REQUIRED) # libjpeg, as Qt's own reader uses it
pkg_check_modules(TIFF REQUIRED IMPORTED_TARGET libtiff-4) # libtiff, as Qt's own reader uses it
target_link_libraries(marlo_platform PRIVATE PkgConfig::MAGICKXX JPEG::JPEG PkgConfig::TIFF)
