# brommel-capture is tested by the unit-test runner: it runs the built program
# on a synthetic data set, and compiles the tool's option parser and video
# encoder in to test them directly.
if(TARGET brommel-capture)
  set(BROMMEL_CAPTURE_DIR ${PROJECT_SOURCE_DIR}/tools/capture)
  set(BROMMEL_CAPTURE_PARTS ${BROMMEL_CAPTURE_DIR}/capture_options.cpp
                            ${BROMMEL_CAPTURE_DIR}/frame_crc.cpp
                            ${BROMMEL_CAPTURE_DIR}/frame_crc_avx2.cpp
                            ${BROMMEL_CAPTURE_DIR}/frame_scale.cpp
                            ${BROMMEL_CAPTURE_DIR}/video_encoder.cpp)
  brommel_sources_for_target(BROMMEL_CAPTURE_PARTS)
  target_sources(brommel_tests PRIVATE ${BROMMEL_CAPTURE_PARTS})
  target_include_directories(brommel_tests PRIVATE ${BROMMEL_CAPTURE_DIR})
  target_compile_definitions(brommel_tests PRIVATE
                             BROMMEL_CAPTURE_PROGRAM="$<TARGET_FILE:brommel-capture>")
  add_dependencies(brommel_tests brommel-capture)
endif()
