marlo_add_test(test_imaging
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/test_picturefile.cpp
        ${CMAKE_CURRENT_LIST_DIR}/test_picturedamage.cpp
        ${CMAKE_CURRENT_LIST_DIR}/test_picturesave.cpp
        ${CMAKE_CURRENT_LIST_DIR}/test_filecommit.cpp
        ${CMAKE_CURRENT_LIST_DIR}/test_pictureroutes.cpp
        ${CMAKE_CURRENT_LIST_DIR}/test_picturetools.cpp
        ${CMAKE_CURRENT_LIST_DIR}/test_picturewalk.cpp
        ${CMAKE_CURRENT_LIST_DIR}/test_textdraw.cpp
        ${CMAKE_CURRENT_LIST_DIR}/test_imagingcontrol.cpp
    LIBS marlo_platform PkgConfig::MAGICKXX)
target_compile_definitions(test_imaging PRIVATE MARLO_TOOLFILES_DIR="${CMAKE_CURRENT_LIST_DIR}/toolfiles")

# The picture damage fuzz's checker (fuzz/damage_fuzz.py); built only when asked for:
#   cmake --build --preset asan --target picture_route_check
add_executable(picture_route_check EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/fuzz/picture_route_check.cpp)
target_link_libraries(picture_route_check PRIVATE marlo_platform marlo_warnings PkgConfig::MAGICKXX Qt6::Widgets)
target_include_directories(picture_route_check PRIVATE ${CMAKE_CURRENT_LIST_DIR})
