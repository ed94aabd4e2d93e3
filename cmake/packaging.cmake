# The Debian package of korvane (CPack DEB): the binary, its manual page, the
# bash completion, the Ansible inventory script, the copyright file, the
# changelog and the service's unit under /usr, the service's settings in
# /etc/default/korvane (a conffile), with library dependencies that
# dpkg-shlibdeps reads from the binary. The service is not enabled on
# installation: the package has no maintainer scripts.

# Debian installs manual pages compressed; -n keeps the archive free of the
# file name and time, so the same page always gives the same bytes.
find_program(KORVANE_GZIP gzip REQUIRED)
set(KORVANE_MAN_PAGE ${CMAKE_BINARY_DIR}/man/korvane.1.gz)
add_custom_command(
  OUTPUT ${KORVANE_MAN_PAGE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
  COMMAND ${KORVANE_GZIP} -9nc ${CMAKE_SOURCE_DIR}/man/korvane.1 > ${KORVANE_MAN_PAGE}
  DEPENDS ${CMAKE_SOURCE_DIR}/man/korvane.1
  VERBATIM)
add_custom_target(korvane_man_page ALL DEPENDS ${KORVANE_MAN_PAGE})

# The changelog: packaging/changelog, in Debian's format, is the only one;
# compressed like the manual page, as Debian installs it.
set(KORVANE_CHANGELOG ${CMAKE_BINARY_DIR}/doc/changelog.gz)
add_custom_command(
  OUTPUT ${KORVANE_CHANGELOG}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
  COMMAND ${KORVANE_GZIP} -9nc ${CMAKE_SOURCE_DIR}/packaging/changelog > ${KORVANE_CHANGELOG}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(korvane_changelog ALL DEPENDS ${KORVANE_CHANGELOG})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvane)
# The one version of the project, the same the program prints.
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "korvane maintainers <maintainers@users.noreply.c-seed-ed113868.example>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
include(${CMAKE_CURRENT_LIST_DIR}/copyright.cmake)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "records of a small server fleet in one SQLite file")
# One string: separate arguments would become a list joined by semicolons.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "\
korvane keeps the inventory of hosts, references to secrets (never their
values), manufacturers, suppliers and sellers, and a journal of operations
with line items in one SQLite file. Copies of the file kept on several
machines are merged by export, import and two-way sync with last-write-wins
per row; a read-only web overview shows the records. The tool speaks German.")
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# abgleich runs git; everything else works without it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS git)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The settings file is the admin's once installed: an upgrade keeps their changes.
set(KORVANE_CONFFILES ${CMAKE_BINARY_DIR}/packaging/conffiles)
file(WRITE ${KORVANE_CONFFILES} "/etc/default/korvane\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${KORVANE_CONFFILES})
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

install(FILES ${KORVANE_MAN_PAGE} DESTINATION share/man/man1)
install(FILES ${KORVANE_COPYRIGHT} ${KORVANE_CHANGELOG} DESTINATION share/doc/korvane)
install(FILES ${CMAKE_SOURCE_DIR}/completion/korvane.bash
        DESTINATION share/bash-completion/completions RENAME korvane)
# The service: its unit beside the system's, and its settings, which stay in
# /etc whatever the prefix (give DESTDIR to stage an install elsewhere).
install(FILES ${CMAKE_SOURCE_DIR}/packaging/korvane.service DESTINATION lib/systemd/system)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/korvane.default DESTINATION /etc/default RENAME korvane)
# The team's cycle as a service with its timer, beside the overview's unit.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/korvane-abgleich.service
              ${CMAKE_SOURCE_DIR}/packaging/korvane-abgleich.timer
        DESTINATION lib/systemd/system)

# Ansible runs an executable inventory source with --list and --host <name>;
# this one hands both to the korvane on PATH.
install(PROGRAMS ${CMAKE_SOURCE_DIR}/packaging/ansible-inventory DESTINATION share/korvane)
