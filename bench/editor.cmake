# The editor's picture operations on 1080p, against OpenCV and Magick++ in the
# same process.
find_package(OpenCV 4 REQUIRED COMPONENTS core imgproc xphoto)
add_executable(bench_editor ${CMAKE_CURRENT_LIST_DIR}/bench_editor.cpp)
target_include_directories(bench_editor PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_include_directories(bench_editor SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
target_link_libraries(bench_editor PRIVATE marlo_editor PkgConfig::MAGICKXX ${OpenCV_LIBS} marlo_warnings)
