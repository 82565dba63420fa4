set(player_fixture_dir ${CMAKE_CURRENT_BINARY_DIR}/player_fixtures)
add_library(player_fixtures STATIC ${CMAKE_CURRENT_LIST_DIR}/fixture_video.cpp ${CMAKE_CURRENT_LIST_DIR}/filedamage.cpp)
target_link_libraries(player_fixtures PUBLIC Qt6::Gui PRIVATE marlo_warnings)
target_compile_definitions(player_fixtures PRIVATE MARLO_FIXTURE_DIR="${player_fixture_dir}")
target_include_directories(player_fixtures PUBLIC ${CMAKE_CURRENT_LIST_DIR})

# Reaching every frame of a video by each route and comparing the pictures.
add_library(player_routes STATIC ${CMAKE_CURRENT_LIST_DIR}/routecheck.cpp)
target_link_libraries(player_routes PUBLIC player_fixtures marlo_platform PRIVATE marlo_warnings)

# The damage fuzz's checker (fuzz/damage_fuzz.py); built only when asked for:
#   cmake --build --preset asan --target player_route_check
add_executable(player_route_check EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/fuzz/route_check_main.cpp)
target_link_libraries(player_route_check PRIVATE player_routes marlo_warnings PkgConfig::FFMPEG)

marlo_add_test(test_player
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_player_decoder.cpp ${CMAKE_CURRENT_LIST_DIR}/test_player_widget.cpp
        ${CMAKE_CURRENT_LIST_DIR}/test_player_damaged.cpp ${CMAKE_CURRENT_LIST_DIR}/test_player_sources.cpp
    LIBS marlo_platform player_fixtures player_routes PkgConfig::FFMPEG)

marlo_add_test(test_player_parts
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_player_addresses.cpp ${CMAKE_CURRENT_LIST_DIR}/test_player_rules.cpp
        ${CMAKE_CURRENT_LIST_DIR}/test_player_audio.cpp ${CMAKE_CURRENT_LIST_DIR}/test_player_asxhostile.cpp
        ${CMAKE_CURRENT_LIST_DIR}/test_player_framekeeper.cpp ${CMAKE_CURRENT_LIST_DIR}/test_player_complaints.cpp
    LIBS marlo_platform player_fixtures PkgConfig::FFMPEG)

marlo_add_test(test_player_containerindex
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_player_containerindex.cpp
    LIBS marlo_platform player_fixtures PkgConfig::FFMPEG)

marlo_add_test(test_player_playback
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_player_playback.cpp
    LIBS marlo_platform player_fixtures)

# Decoding must not depend on the number of processors: the whole player test
# once more on a single one (the decoder then runs without threads).
find_program(TASKSET_PROGRAM taskset)
if(TASKSET_PROGRAM)
    add_test(NAME test_player_on_one_cpu COMMAND ${TASKSET_PROGRAM} -c 0 $<TARGET_FILE:test_player>)
    # The longest test by far (seven minutes on a busy machine with the
    # sanitizers): started first, so that the others run beside it.
    set_tests_properties(test_player_on_one_cpu PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 1800
        COST 1000)
endif()
