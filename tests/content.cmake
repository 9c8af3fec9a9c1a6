# The content pack: the unit-test runner loads the pack the build generated
# (content_pack_test.cpp), and a script test runs the generator twice to check
# that it writes the same bytes, every file, a soundtrack that fits and lasts.
if(TARGET brommel-content)
  target_compile_definitions(brommel_tests PRIVATE BROMMEL_CONTENT_DIR="${CMAKE_BINARY_DIR}/data")
  add_dependencies(brommel_tests brommel-content)
  add_test(NAME content_pack_generator
           COMMAND ${CMAKE_COMMAND} -DGENERATOR=$<TARGET_FILE:brommel-data>
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/content_check
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/support/content_check.cmake)
  set_tests_properties(content_pack_generator PROPERTIES TIMEOUT 600)
endif()
