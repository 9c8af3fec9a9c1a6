# The player in a real window: a run under a virtual X display with SDL's disk
# audio driver, checked against brommel-capture's frames (on the content pack
# in the build directory once it is complete, else on a synthetic data set),
# the programs installed and moved, and the runs that must fail cleanly
# without a display.
# The option parsing and the frame placement need no SDL: unit-tested here.
target_sources(brommel_tests PRIVATE
  ${PROJECT_SOURCE_DIR}/src/player/player_options.cpp
  ${PROJECT_SOURCE_DIR}/src/player/frame_placement.cpp)

if(TARGET brommel AND TARGET brommel-capture)
  add_executable(player_screen_check player/screen_check.cpp support/synthetic_data.cpp)
  target_include_directories(player_screen_check PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(player_screen_check PRIVATE brommel_core ZLIB::ZLIB)

  add_test(NAME player_window
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/player/window_test.sh
      $<TARGET_FILE:brommel> $<TARGET_FILE:brommel-capture>
      $<TARGET_FILE:player_screen_check> ${CMAKE_BINARY_DIR}/data ${CMAKE_BINARY_DIR}
      ${CMAKE_COMMAND})
  # 77: no virtual display could be started here. It runs alone: its checks
  # of timing need the machine to itself.
  set_tests_properties(player_window PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180 RUN_SERIAL TRUE)

  add_test(NAME player_without_display
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/player/no_display_test.sh $<TARGET_FILE:brommel>)
  set_tests_properties(player_without_display PROPERTIES TIMEOUT 60)
endif()
