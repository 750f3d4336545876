# cmake -DBUILD_DIR=... -DWORK_DIR=... -DWITH_UI=ON|OFF -DWITH_PYTHON=ON|OFF -P CheckPackage.cmake
# Builds the Debian package from the built tree with cpack into WORK_DIR and
# fails unless its control fields name the libraries the programs link and
# the Python packages they recommend, its files are where Debian keeps them
# (the Python package in Debian's python3 folder, compressed manual pages,
# the copyright and the changelog of this very version), its maintainer
# scripts byte-compile and clean the Python package, and lintian, where it is
# installed, reports no error and no warning.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
execute_process(COMMAND cpack -G DEB --config "${BUILD_DIR}/CPackConfig.cmake" -B "${WORK_DIR}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
file(GLOB debs "${WORK_DIR}/korvane_*.deb")
list(LENGTH debs count)
if(NOT result EQUAL 0 OR NOT count EQUAL 1)
  message(FATAL_ERROR "cpack -G DEB failed (${result}):\n${output}")
endif()
set(deb "${debs}")

function(control_field name variable)
  execute_process(COMMAND dpkg-deb --field "${deb}" ${name} OUTPUT_VARIABLE value
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(${variable} "${value}" PARENT_SCOPE)
endfunction()
function(expect_in_field name)
  control_field(${name} value)
  string(REPLACE ", " ";" items "${value}")
  foreach(item IN LISTS ARGN)
    string(REGEX MATCH "(^|;)${item}( \\(|;|$)" found "${items}")
    if(NOT found)
      message(FATAL_ERROR "${name} of the package lacks ${item}: ${value}")
    endif()
  endforeach()
endfunction()

set(expected usr/bin/korvane-cli usr/share/man/man1/korvane-cli.1.gz
  usr/share/bash-completion/completions/korvane-cli usr/share/zsh/vendor-completions/_korvane-cli
  usr/share/doc/korvane/copyright usr/share/doc/korvane/changelog.Debian.gz)
expect_in_field(Depends libc6)
# korvane-cli has the C++ runtime linked in; the viewer and the Python
# module link the shared one.
if(WITH_UI OR WITH_PYTHON)
  expect_in_field(Depends libstdc\\+\\+6)
endif()
if(WITH_UI)
  expect_in_field(Depends libqt6widgets6 libqt6svg6 qt6-qpa-plugins)
  list(APPEND expected usr/bin/korvane usr/share/man/man1/korvane.1.gz)
endif()
if(WITH_PYTHON)
  expect_in_field(Depends python3)
  expect_in_field(Recommends python3-numpy python3-pandas)
  expect_in_field(Suggests python3-dask python3-distributed)
  list(APPEND expected usr/lib/python3/dist-packages/korvane/__init__.py)
endif()

execute_process(COMMAND dpkg-deb --contents "${deb}" OUTPUT_VARIABLE listing)
string(REGEX MATCHALL "\\./[^\n]*" paths "${listing}")
string(REPLACE "./" "" paths "${paths}")
foreach(path IN LISTS expected)
  if(NOT path IN_LIST paths)
    message(FATAL_ERROR "the package lacks ${path}:\n${listing}")
  endif()
endforeach()
string(REGEX MATCH "usr/lib/python3\\.[0-9]+/" versioned "${listing}")
if(versioned)
  message(FATAL_ERROR "the package puts Python files into ${versioned}, not usr/lib/python3/")
endif()

# The changelog's latest entry is this package's version.
set(unpacked "${WORK_DIR}/unpacked")
execute_process(COMMAND dpkg-deb --raw-extract "${deb}" "${unpacked}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "dpkg-deb cannot unpack ${deb}")
endif()
execute_process(COMMAND gzip -dc "${unpacked}/usr/share/doc/korvane/changelog.Debian.gz"
  OUTPUT_VARIABLE changelog)
control_field(Version version)
string(REGEX MATCH "^korvane \\(([^)]*)\\)" top "${changelog}")
if(NOT CMAKE_MATCH_1 STREQUAL version)
  message(FATAL_ERROR "packaging/deb/changelog begins with '${top}', not version ${version}")
endif()
if(WITH_PYTHON)
  file(READ "${unpacked}/DEBIAN/postinst" postinst)
  file(READ "${unpacked}/DEBIAN/prerm" prerm)
  if(NOT postinst MATCHES "py3compile -p korvane" OR NOT prerm MATCHES "py3clean -p korvane")
    message(FATAL_ERROR "the maintainer scripts do not byte-compile and clean the Python package")
  endif()
endif()

find_program(lintian lintian)
if(lintian)
  execute_process(COMMAND "${lintian}" --pedantic --display-info "${deb}"
    OUTPUT_VARIABLE report ERROR_VARIABLE errors)
  string(REGEX MATCHALL "(^|\n)[EW]: [^\n]*" complaints "${report}")
  if(complaints OR errors MATCHES "(^|\n)E:")
    message(FATAL_ERROR "lintian complains about the package:\n${report}${errors}")
  endif()
  message(STATUS "lintian: no error and no warning\n${report}")
else()
  message(STATUS "lintian is not installed: the package is not linted")
endif()
