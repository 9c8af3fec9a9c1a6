# The soak: brommel-capture through the whole demo and 30 minutes of scene 5
# at 10 frames a second (about 19000 frames, a minute or two here) with flat
# memory and steady frame times, and timelines that skip whole scenes.
if(TARGET brommel-capture AND TARGET brommel-content)
  add_test(NAME soak_capture
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/soak/soak_test.sh
      $<TARGET_FILE:brommel-capture> ${CMAKE_BINARY_DIR}/data 30 10)
  set_tests_properties(soak_capture PROPERTIES TIMEOUT 900)
endif()
