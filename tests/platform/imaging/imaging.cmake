marlo_add_test(test_imaging
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/test_picturefile.cpp
        ${CMAKE_CURRENT_LIST_DIR}/test_picturedamage.cpp
        ${CMAKE_CURRENT_LIST_DIR}/test_picturesave.cpp
        ${CMAKE_CURRENT_LIST_DIR}/test_filecommit.cpp
        ${CMAKE_CURRENT_LIST_DIR}/test_pictureroutes.cpp
        ${CMAKE_CURRENT_LIST_DIR}/test_textdraw.cpp
        ${CMAKE_CURRENT_LIST_DIR}/test_imagingcontrol.cpp
    LIBS marlo_platform PkgConfig::MAGICKXX)
