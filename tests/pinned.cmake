# The pinned output: brommel-capture's CRC lines over a fixed schedule on the
# synthetic data set and on the content pack, compared with the lines kept in
# tests/pinned. The synthetic data writer is also a program of its own, for
# scripts/pin-output.sh and the benchmark scripts.
add_executable(brommel-synthetic-data ${CMAKE_CURRENT_SOURCE_DIR}/tools/write_synthetic_data.cpp
                                      ${CMAKE_CURRENT_SOURCE_DIR}/support/synthetic_data.cpp)
target_include_directories(brommel-synthetic-data PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(brommel-synthetic-data PRIVATE brommel_core)

target_compile_definitions(brommel_tests PRIVATE
                           BROMMEL_PINNED_DIR="${CMAKE_CURRENT_SOURCE_DIR}/pinned"
                           BROMMEL_CONTENT_DATA_DIR="${CMAKE_BINARY_DIR}/data")
