# The bad-data matrix: every file of the content pack missing, empty, cut at
# half, with a changed header byte and with a count beyond capacity, run
# through brommel-capture (all 150 cases) and the player (the cases that fail
# at load, each file and each class at least once, and a few that load); and
# the hostile cases (non-regular and huge files, over-long numbers, damaged
# chunks), each of which must end within seconds.
if(TARGET brommel-capture AND TARGET brommel-content)
  add_executable(bad_data_damage bad_data/damage_file.cpp)
  target_link_libraries(bad_data_damage PRIVATE brommel_core)

  add_test(NAME bad_data_capture
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/bad_data/capture_matrix_test.sh
      $<TARGET_FILE:brommel-capture> $<TARGET_FILE:bad_data_damage> ${CMAKE_BINARY_DIR}/data)
  set_tests_properties(bad_data_capture PROPERTIES TIMEOUT 900)

  # Under the sanitizers every run is slower and larger: only a looser time
  # limit is checked there.
  if(CMAKE_CXX_FLAGS MATCHES "-fsanitize")
    set(BROMMEL_HOSTILE_MODE relaxed)
  else()
    set(BROMMEL_HOSTILE_MODE strict)
  endif()
  add_test(NAME bad_data_hostile
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/bad_data/hostile_test.sh
      $<TARGET_FILE:brommel-capture> $<TARGET_FILE:bad_data_damage> ${CMAKE_BINARY_DIR}/data
      ${BROMMEL_HOSTILE_MODE})
  set_tests_properties(bad_data_hostile PROPERTIES TIMEOUT 600)

  if(TARGET brommel)
    add_test(NAME bad_data_player
      COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/bad_data/player_matrix_test.sh
        $<TARGET_FILE:brommel> $<TARGET_FILE:bad_data_damage> ${CMAKE_BINARY_DIR}/data)
    # 77: no virtual display could be started here.
    set_tests_properties(bad_data_player PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)
  endif()
endif()
