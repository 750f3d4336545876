# cmake -DBUILD_DIR=... -DPREFIX=... -P CheckInstall.cmake
# Installs the build tree into PREFIX (emptied first) and fails unless both
# programs, the launcher and the icons are there and the launcher names them.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${result}):\n${output}")
endif()

set(expected
  bin/korvane
  bin/korvane-cli
  share/applications/korvane.desktop
  share/icons/hicolor/256x256/apps/korvane.png
  share/icons/hicolor/scalable/apps/korvane.svg)
foreach(item IN LISTS expected)
  if(NOT EXISTS "${PREFIX}/${item}")
    message(FATAL_ERROR "missing after install: ${item}")
  endif()
endforeach()
foreach(program korvane korvane-cli)
  execute_process(COMMAND test -x "${PREFIX}/bin/${program}" RESULT_VARIABLE notExecutable)
  if(notExecutable)
    message(FATAL_ERROR "not executable after install: bin/${program}")
  endif()
endforeach()

file(READ "${PREFIX}/share/applications/korvane.desktop" desktop)
foreach(line "Name=Halvex Korvane" "Exec=korvane" "Icon=korvane" "Type=Application")
  string(FIND "${desktop}" "\n${line}\n" at)
  if(at LESS 0)
    message(FATAL_ERROR "korvane.desktop lacks the line: ${line}")
  endif()
endforeach()

file(READ "${PREFIX}/share/icons/hicolor/256x256/apps/korvane.png" signature LIMIT 8 HEX)
if(NOT signature STREQUAL "89504e470d0a1a0a")
  message(FATAL_ERROR "korvane.png is not a PNG file")
endif()
message(STATUS "install tree in ${PREFIX} is complete")
