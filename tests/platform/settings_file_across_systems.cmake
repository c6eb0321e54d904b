# config.ini written by one system's profile functions and read by the other's:
# the Windows program (under its emulator, Wine) and the same program built
# for the system the build runs on.
#   -DEMULATOR=... -DWINDOWS_TOOL=... -DHOST_TOOL=... -DFOLDER=...
file(REMOVE_RECURSE "${FOLDER}")
file(MAKE_DIRECTORY "${FOLDER}")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  message("${out}")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed (${result}): ${ARGN}")
  endif()
endfunction()

function(show file)
  file(READ "${file}" bytes HEX)
  string(LENGTH "${bytes}" hexLength)
  math(EXPR length "${hexLength} / 2")
  message("${file}: ${length} bytes")
endfunction()

string(REPLACE "/" "\\" windowsFolder "Z:${FOLDER}")

message("== written on Windows, read on this system")
run(${EMULATOR} "${WINDOWS_TOOL}" write "${windowsFolder}\\from-windows.ini")
show("${FOLDER}/from-windows.ini")
run("${HOST_TOOL}" check "${FOLDER}/from-windows.ini")

message("== written on this system, read on Windows")
run("${HOST_TOOL}" write "${FOLDER}/from-here.ini")
show("${FOLDER}/from-here.ini")
run(${EMULATOR} "${WINDOWS_TOOL}" check "${windowsFolder}\\from-here.ini")

file(READ "${FOLDER}/from-windows.ini" fromWindows)
file(READ "${FOLDER}/from-here.ini" fromHere)
if(fromWindows STREQUAL fromHere)
  message("== both systems wrote the same bytes")
else()
  message("== the two files differ in their bytes (each system keeps its own layout); both read back the same")
endif()
