# Runs EXAMPLE as a user would.
cmake_minimum_required(VERSION 3.25)

function(expect_run file folder expected_status expected_text)
  execute_process(COMMAND ${EMULATOR} ${EXAMPLE} ${file} ${folder}
    RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_VARIABLE text)
  if(NOT status EQUAL expected_status OR NOT text MATCHES "${expected_text}")
    message(FATAL_ERROR "${file} gave status ${status} and:\n${text}")
  endif()
endfunction()

function(expect_file path expected_start expected_size)
  file(SIZE ${path} size)
  file(READ ${path} start LIMIT 8 HEX)
  if(NOT start MATCHES "^${expected_start}" OR NOT size EQUAL expected_size)
    message(SEND_ERROR "${path} has ${size} bytes and starts with ${start}")
  endif()
endfunction()

set(clip ${SOURCES}/tests/media/h264_aac.mp4)
set(streams ${WORK}/streams)
file(REMOVE_RECURSE ${streams})
file(MAKE_DIRECTORY ${streams})

expect_run(${clip} ${streams} 0 "H.264 +160 x 90, 25 fps +50 .*AAC +48000 Hz, 2 ch +95 ")
# By ffprobe's table of the clip: its samples, 39 bytes of parameter sets before each of the five
# sync samples, and 7 bytes of ADTS header before each of the 95 audio samples.
expect_file(${streams}/stream0.h264 0000000167 26534)
expect_file(${streams}/stream1.aac fff 11173)

expect_run(${clip}.txt ${streams} 1 "Unknown file type")
expect_run(${clip} ${streams}/missing 1 "missing/stream0.h264")
