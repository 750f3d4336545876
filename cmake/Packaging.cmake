# Debian package of the viewer and the command-line tool: `cpack -G DEB` in a
# build folder (after building) writes korvane_<version>_<arch>.deb.
set(CPACK_PACKAGE_NAME "korvane")
set(CPACK_PACKAGE_VENDOR "Korvane")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION} - trend file viewer and CSV exporter")
set(CPACK_PACKAGE_DESCRIPTION
  "Shows every header field and every sample of Halvex trend history files and data files, and exports a whole trend to one CSV file. Contains the viewer korvane, the command-line tool korvane-cli and the Python package korvane.")
set(CPACK_PACKAGE_CONTACT "Korvane maintainers <maintainers@korvane.invalid>")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "korvane")
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# The C++ runtime; with the viewer also the Qt 6 runtime it links, the X11
# platform plugin it starts with, and the fonts that stand in for the report
# pane's Courier New.
set(korvane_deb_depends "libc6 (>= 2.34), libstdc++6 (>= 12), libgcc-s1")
if(KORVANE_BUILD_UI)
  string(APPEND korvane_deb_depends
    ", libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4)"
    ", qt6-qpa-plugins (>= 6.4), fonts-liberation")
endif()
# The Python package's native module is built for one interpreter version and
# needs numpy; pandas and Dask serve to_pandas() and korvane.dask.
if(TARGET _korvane)
  string(REGEX REPLACE "^3\\.([0-9]+)$" "\\1" korvane_python_minor "${KORVANE_PYTHON_VERSION}")
  math(EXPR korvane_python_next "${korvane_python_minor} + 1")
  string(APPEND korvane_deb_depends
    ", python3 (>= ${KORVANE_PYTHON_VERSION}), python3 (<< 3.${korvane_python_next}), python3-numpy")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "python3-pandas")
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3-dask, python3-distributed")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${korvane_deb_depends}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
if(KORVANE_BUILD_UI)
  # The MIME database, the launcher cache and the icon cache are rebuilt by the
  # packages that own them, through their file triggers on these folders; the
  # triggers file below activates them by name as well, without waiting.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils, hicolor-icon-theme")
  set(korvane_deb_triggers "${CMAKE_BINARY_DIR}/deb/triggers")
  file(WRITE "${korvane_deb_triggers}"
    "activate-noawait /usr/share/mime/packages\n"
    "activate-noawait /usr/share/applications\n"
    "activate-noawait /usr/share/icons/hicolor\n")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${korvane_deb_triggers}")
endif()

include(CPack)
