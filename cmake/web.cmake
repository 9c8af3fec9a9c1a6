# WebAssembly builds with emscripten (scripts/web.sh configures them through
# emcmake). The 128-bit paths are compiled through emscripten's translation
# of SSE2 into WebAssembly SIMD; the files of x86-64's wider instruction sets
# are left out (see brommel_sources_for_target). Exceptions are caught (the
# readers and the tools report errors by them).
add_compile_options(-fexceptions -msimd128 -msse2
                    "SHELL:-include ${CMAKE_CURRENT_LIST_DIR}/web_compat.h")
add_link_options(-fexceptions)

# Makes Target a program that node runs with direct access to the file system
# (NODERAWFS: paths on the command line are the machine's paths), as NAME.js
# beside its .wasm in the build directory (scripts/web.sh copies both into
# build/web). The module is
# compiled synchronously, which spares node from fetching the .wasm as if
# from the web. The memory starts at the demo's fixed buffers and may grow.
function(brommel_node_program target)
  target_link_options(${target} PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1
                      -sWASM_ASYNC_COMPILATION=0 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endfunction()
