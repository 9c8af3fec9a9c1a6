# Runs the content generator twice into WORK/a and WORK/b and checks: both
# runs succeed, every data file of the demo is written, the two runs agree
# byte for byte, the soundtrack fits the demo's 10,000,000-byte buffer and
# decodes to at least 110 s, and the loop lasts eight beats.
# Usage: cmake -DGENERATOR=path -DWORK=dir -P content_check.cmake
set(FILES
  loadscreen.png loadscreen2.png scene0_tarvel.png scene0_here.png scene1_cutsphere.mesh
  scene1_reflection.png scene1_brommel.png scene2_text.png scene2_bublo.raw scene2.map
  scene2_totalmap.png scene2_2003.png scene2.camera scene3_canava.raw scene3.map
  scene3_totalmap.png scene3.camera scene3_new.png scene3_sub.png scene4_fn001.png
  scene4_fn002.png scene4_fn003.png scene4_fn004.png scene5_back.png scene5_list.png sky.object
  scene2_sky.png weight.dat loop.wav kwer_murkel_theme.mp3)

file(REMOVE_RECURSE ${WORK})
foreach(run a b)
  execute_process(COMMAND ${GENERATOR} ${WORK}/${run} RESULT_VARIABLE result OUTPUT_QUIET)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "brommel-data run ${run} failed: ${result}")
  endif()
endforeach()

file(GLOB written RELATIVE ${WORK}/a ${WORK}/a/*)
list(LENGTH written count)
list(LENGTH FILES expected)
if(NOT count EQUAL expected)
  message(FATAL_ERROR "expected ${expected} files, the generator wrote ${count}: ${written}")
endif()
foreach(name IN LISTS FILES)
  if(NOT EXISTS ${WORK}/a/${name})
    message(FATAL_ERROR "missing: ${name}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/a/${name} ${WORK}/b/${name}
                  RESULT_VARIABLE different)
  if(different)
    message(FATAL_ERROR "two runs wrote different bytes in ${name}")
  endif()
endforeach()

file(SIZE ${WORK}/a/kwer_murkel_theme.mp3 size)
if(size GREATER 10000000)
  message(FATAL_ERROR "the soundtrack has ${size} bytes, more than the 10,000,000 the demo holds")
endif()

find_program(FFPROBE ffprobe REQUIRED)
function(duration file out)
  execute_process(COMMAND ${FFPROBE} -v error -show_entries format=duration -of csv=p=0 ${file}
                  OUTPUT_VARIABLE seconds OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR seconds STREQUAL "")
    message(FATAL_ERROR "ffprobe cannot read ${file}")
  endif()
  set(${out} ${seconds} PARENT_SCOPE)
endfunction()
duration(${WORK}/a/kwer_murkel_theme.mp3 music)
if(music LESS 110)
  message(FATAL_ERROR "the soundtrack lasts ${music} s, less than 110 s")
endif()
duration(${WORK}/a/loop.wav loop)
if(loop LESS 4.8 OR loop GREATER 4.9)
  message(FATAL_ERROR "the loop lasts ${loop} s, not eight beats of 605.4375 ms")
endif()
message(STATUS "soundtrack ${music} s, ${size} bytes; loop ${loop} s")
file(REMOVE_RECURSE ${WORK})
