# Installs BUILD, then builds the example on its own against what was installed, and runs it.
cmake_minimum_required(VERSION 3.25)

function(run)
  execute_process(COMMAND ${ARGN} COMMAND_ERROR_IS_FATAL ANY)
endfunction()

file(REMOVE_RECURSE ${WORK})
run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/installed)
# The package must work wherever it is put.
set(prefix ${WORK}/moved)
file(RENAME ${WORK}/installed ${prefix})

# A cross-compiling toolchain searches only below its roots and the staging prefix. The program goes
# beside the DLL, where Windows looks for it.
run(${CMAKE_COMMAND} -S ${SOURCES}/examples -B ${WORK}/build -G ${GENERATOR}
  -D CMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}
  -D CMAKE_INSTALL_PREFIX=${prefix} -D CMAKE_STAGING_PREFIX=${prefix}
  -D CMAKE_RUNTIME_OUTPUT_DIRECTORY=${prefix}/bin)
run(${CMAKE_COMMAND} --build ${WORK}/build)
run(${EMULATOR} ${prefix}/bin/${EXAMPLE_NAME} ${SOURCES}/tests/media/h264_aac.mp4 ${WORK})
