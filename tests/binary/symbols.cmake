# LIBRARY exports the twenty functions and nothing else, and needs only the system's libraries.
cmake_minimum_required(VERSION 3.25)

set(functions
  New Free GetAPIExt Open OpenW Close GetFileInfo GetStreamFormat GetStreamInfo GetUVMetaData
  NewParser FreeParser AddStream RemoveStream SleepParser WakeParser
  Push UpdateFilesize SetFirstSplitRead Seek)
list(TRANSFORM functions PREPEND mp4Demux)

# The last word of each match.
function(find_names result pattern text)
  string(REGEX MATCHALL "${pattern}" names "${text}")
  list(TRANSFORM names REPLACE "^.* " "")
  set(${result} ${names} PARENT_SCOPE)
endfunction()

set(ENV{LC_ALL} C)
execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)
if(LIBRARY MATCHES "\\.dll$")
  string(REGEX MATCH "Name Pointer. Table[^\n]*(\n\t[^\n]+)+" table "${headers}")
  find_names(exports "\\[[ 0-9]+\\] [^\n]+" "${table}")
  find_names(imports "DLL Name: [^\n]+" "${headers}")
  set(system_library "^(KERNEL32|msvcrt|api-ms-win-crt-.*)\\.dll$")
else()
  execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
    OUTPUT_VARIABLE table COMMAND_ERROR_IS_FATAL ANY)
  find_names(exports "[^\n]+" "${table}")
  find_names(imports "NEEDED [^\n]+" "${headers}")
  set(system_library "^(libc|libm|libgcc_s|ld-linux.*)\\.so")
endif()

list(SORT functions)
list(SORT exports)
if(NOT exports STREQUAL functions)
  message(SEND_ERROR "Exported: ${exports}\nExpected: ${functions}")
endif()

set(foreign ${imports})
list(FILTER foreign EXCLUDE REGEX "${system_library}")
if(foreign OR NOT imports)
  message(SEND_ERROR "Expected system libraries only, found: ${imports}")
endif()
