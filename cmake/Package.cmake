# `cpack -G DEB` in the build folder: a Debian package of what the install rules
# put under /usr, its library dependencies computed from the programs
# (dpkg-shlibdeps, from dpkg-dev).
set(MIVORA_PACKAGE_MAINTAINER "Mivora maintainers <mivora@example.org>"
    CACHE STRING "The package's Maintainer field: name <address>")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mivora)
set(CPACK_PACKAGE_VENDOR Mivora)
set(CPACK_PACKAGE_CONTACT "${MIVORA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# The long description as Debian shows it: lines of at most 80 characters.
set(CPACK_PACKAGE_DESCRIPTION
    "Mivora reads the ten-byte frames a handheld digital thermometer sends on
its serial port (2400 baud, 8N1) and shows the live reading, a trend graph
with alarm limits and a list of the readings. Recordings of up to 4000
readings are saved as data files with a text listing and printed as a test
report. mivora-cli records without a window, lists data files and the serial
ports, and simulates a meter.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MIVORA_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
