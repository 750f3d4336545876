# Debian package of the viewer, the command-line tool and the Python package:
# `cpack -G DEB` in a build folder after `cmake --build` of everything (or
# scripts/package from a fresh clone) writes korvane_<version>-<release>_<arch>.deb.
set(CPACK_PACKAGE_NAME "korvane")
set(CPACK_PACKAGE_VENDOR "Korvane")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION} - trend file viewer and CSV exporter")
# The extended description, in lines that fit an 80-column terminal.
set(CPACK_PACKAGE_DESCRIPTION
  "Korvane reads the trend history files of Halvex SCADA systems (NAME.HST)\n"
  "and their numbered data files (NAME.000, NAME.001, ...), and shows every\n"
  "header field and every sample they hold. It exports a whole trend to one\n"
  "CSV file, in the viewer's layout or as one line of typed columns per\n"
  "sample.\n"
  "\n"
  "This package contains the viewer korvane, the command-line tool\n"
  "korvane-cli and the Python 3 package korvane, which reads trends into\n"
  "numpy arrays and pandas DataFrames.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGE_CONTACT "Korvane maintainers <maintainers@korvane.invalid>")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "korvane")
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The Debian revision of the package; packaging/deb/changelog's first entry
# names the same version.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")

# The libraries the programs and the native module link come from
# dpkg-shlibdeps. Besides them: the X11 platform plugin the viewer starts
# with and the fonts that stand in for the report pane's Courier New; the
# interpreter version the native module is built for.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(korvane_deb_depends)
set(korvane_deb_recommends)
if(KORVANE_BUILD_UI)
  list(APPEND korvane_deb_depends "qt6-qpa-plugins (>= 6.4)" "fonts-liberation")
  # The MIME database, the launcher cache and the icon cache are rebuilt by the
  # packages that own them, through their file triggers on these folders.
  list(APPEND korvane_deb_recommends "shared-mime-info" "desktop-file-utils" "hicolor-icon-theme")
endif()
set(korvane_deb_control_extra
  "${PROJECT_SOURCE_DIR}/packaging/deb/postinst" "${PROJECT_SOURCE_DIR}/packaging/deb/prerm")
if(TARGET _korvane)
  string(REGEX REPLACE "^3\\.([0-9]+)$" "\\1" korvane_python_minor "${KORVANE_PYTHON_VERSION}")
  math(EXPR korvane_python_next "${korvane_python_minor} + 1")
  list(APPEND korvane_deb_depends
    "python3 (>= ${KORVANE_PYTHON_VERSION})" "python3 (<< 3.${korvane_python_next})")
  # samples() and to_pandas() need numpy and pandas; the headers and the
  # programs do not. korvane.dask needs Dask.
  list(APPEND korvane_deb_recommends "python3-numpy" "python3-pandas")
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3-dask, python3-distributed")
endif()
list(JOIN korvane_deb_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
list(JOIN korvane_deb_recommends ", " CPACK_DEBIAN_PACKAGE_RECOMMENDS)

# Maintainer scripts: byte-compiling the Python package after install and
# removing the compiled files before removal; the triggers file activates the
# MIME, launcher and icon caches by name as well, without waiting.
if(KORVANE_BUILD_UI)
  set(korvane_deb_triggers "${CMAKE_BINARY_DIR}/deb/triggers")
  file(WRITE "${korvane_deb_triggers}"
    "activate-noawait /usr/share/mime/packages\n"
    "activate-noawait /usr/share/applications\n"
    "activate-noawait /usr/share/icons/hicolor\n")
  list(APPEND korvane_deb_control_extra "${korvane_deb_triggers}")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${korvane_deb_control_extra}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)

include(CPack)
