# cmake -DBUILD_DIR=... -DPREFIX=... -DAPP_ID=... -DPROJECT_VERSION=... -DSOURCE_DIR=...
#   -DCOMPLETE_WORDS=... -P CheckInstall.cmake
# Installs the build tree into PREFIX (emptied first) and fails unless both
# programs, the launcher, the MIME type, the AppStream file and the icons are
# there, the launcher and the AppStream file pass their validators, and the
# MIME package compiles into a database that maps *.hst to the trend type;
# with PYTHON_DIR, the Python package imports from its folder; the manual
# pages and the shell completion agree with the programs' --help.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${result}):\n${output}")
endif()

set(mimeType application/x-halvex-trend-history)
set(iconSizes 16 24 32 48 64 128 256)
set(desktopFile share/applications/${APP_ID}.desktop)
set(mimeFile share/mime/packages/${APP_ID}.xml)
set(metainfoFile share/metainfo/${APP_ID}.metainfo.xml)

set(expected bin/korvane bin/korvane-cli ${desktopFile} ${mimeFile} ${metainfoFile}
  share/icons/hicolor/scalable/apps/${APP_ID}.svg)
foreach(size IN LISTS iconSizes)
  list(APPEND expected share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png)
endforeach()
foreach(item IN LISTS expected)
  if(NOT EXISTS "${PREFIX}/${item}")
    message(FATAL_ERROR "missing after install: ${item}")
  endif()
endforeach()
foreach(program korvane korvane-cli)
  execute_process(COMMAND test -x "${PREFIX}/bin/${program}" RESULT_VARIABLE notExecutable)
  if(NOT notExecutable EQUAL 0)
    message(FATAL_ERROR "not executable after install: bin/${program}")
  endif()
endforeach()

# Every PNG is a PNG of the size its folder names (width and height from IHDR).
foreach(size IN LISTS iconSizes)
  set(png "${PREFIX}/share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png")
  file(READ "${png}" head LIMIT 24 HEX)
  string(SUBSTRING "${head}" 0 16 signature)
  string(SUBSTRING "${head}" 32 8 widthHex)
  string(SUBSTRING "${head}" 40 8 heightHex)
  math(EXPR width "0x${widthHex}")
  math(EXPR height "0x${heightHex}")
  if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT width EQUAL size OR NOT height EQUAL size)
    message(FATAL_ERROR "${size}x${size} icon is not a ${size}x${size} PNG (${width}x${height})")
  endif()
endforeach()

# A validator is a required build tool (scripts/install-deps installs it).
function(require_tool variable name package)
  find_program(${variable} ${name})
  if(NOT ${variable})
    message(FATAL_ERROR "${name} not found: install Debian's ${package} (scripts/install-deps)")
  endif()
endfunction()

# The launcher: the validator's verdict, then the lines this program relies on.
require_tool(desktopValidate desktop-file-validate desktop-file-utils)
execute_process(COMMAND "${desktopValidate}" "${PREFIX}/${desktopFile}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR output MATCHES "(error|warning):")
  message(FATAL_ERROR "desktop-file-validate rejects ${desktopFile}:\n${output}")
endif()
file(READ "${PREFIX}/${desktopFile}" desktop)
foreach(line "Name=Halvex Korvane" "Exec=korvane %f" "Icon=${APP_ID}" "Type=Application"
             "MimeType=${mimeType};")
  string(FIND "${desktop}" "\n${line}\n" at)
  if(at LESS 0)
    message(FATAL_ERROR "${desktopFile} lacks the line: ${line}")
  endif()
endforeach()

# The AppStream description: the validator's verdict, its launcher and its
# release, which must be the version being installed.
require_tool(appstreamcli appstreamcli appstream)
execute_process(COMMAND "${appstreamcli}" validate --no-net "${PREFIX}/${metainfoFile}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "appstreamcli validate rejects ${metainfoFile}:\n${output}")
endif()
file(READ "${PREFIX}/${metainfoFile}" metainfo)
foreach(text "<launchable type=\"desktop-id\">${APP_ID}.desktop</launchable>"
             "<release version=\"${PROJECT_VERSION}\"" "<mediatype>${mimeType}</mediatype>")
  string(FIND "${metainfo}" "${text}" at)
  if(at LESS 0)
    message(FATAL_ERROR "${metainfoFile} lacks: ${text}")
  endif()
endforeach()

# The MIME package, compiled as the system's trigger compiles it: no complaint,
# both globs of the history type, its icon and its comment.
require_tool(updateMime update-mime-database shared-mime-info)
# (The scratch prefix joins the data folders, else the tool notes that it is
# not searched.)
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env "XDG_DATA_DIRS=${PREFIX}/share" "${updateMime}" "${PREFIX}/share/mime"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR NOT output STREQUAL "")
  message(FATAL_ERROR "update-mime-database complains about ${mimeFile}:\n${output}")
endif()
# Each entry: a file of the compiled database and a line it must hold.
foreach(entry "globs2=50:${mimeType}:*.hst" "globs2=50:${mimeType}:*.HST:cs"
              "icons=${mimeType}:${APP_ID}")
  string(FIND "${entry}" "=" split)
  string(SUBSTRING "${entry}" 0 ${split} table)
  math(EXPR split "${split} + 1")
  string(SUBSTRING "${entry}" ${split} -1 line)
  file(STRINGS "${PREFIX}/share/mime/${table}" lines)
  if(NOT line IN_LIST lines)
    message(FATAL_ERROR "the compiled MIME database's ${table} lacks the line ${line}")
  endif()
endforeach()
file(READ "${PREFIX}/share/mime/${mimeType}.xml" compiled)
string(FIND "${compiled}" "<comment>Halvex trend history file</comment>" at)
if(at LESS 0)
  message(FATAL_ERROR "the compiled MIME type ${mimeType} has no comment")
endif()
if(PYTHON_DIR)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "PYTHONPATH=${PREFIX}/${PYTHON_DIR}"
      "${PYTHON}" -c "import korvane, os; print(os.path.dirname(korvane.__file__))"
    RESULT_VARIABLE result OUTPUT_VARIABLE where ERROR_VARIABLE where
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT result EQUAL 0 OR NOT where STREQUAL "${PREFIX}/${PYTHON_DIR}/korvane")
    message(FATAL_ERROR "the installed korvane package does not import: ${where}")
  endif()
endif()
include("${SOURCE_DIR}/packaging/CheckCommandLineDocs.cmake")
message(STATUS "install tree in ${PREFIX} is complete and validated")
