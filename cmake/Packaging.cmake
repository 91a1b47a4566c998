# What an installed Lexorbis holds besides the programs (their install()
# rules stay with their targets), and the Debian package made of it:
# `make package` writes build/lexorbis_<version>_<arch>.deb.

# A sanitizer build is for running tests, never for shipping; its lexo would
# also report leaks to help2man.
if(LEXORBIS_SANITIZE)
  return()
endif()

include(GNUInstallDirs)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lexorbis/examples)

if(TARGET lexorbis)
  install(FILES ${PROJECT_SOURCE_DIR}/ui/res/lexorbis.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps)
  # The type the desktop entry's MimeType names; Debian's shared-mime-info
  # rebuilds its database from this folder by trigger.
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/lexorbis-mime.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME lexorbis.xml)
endif()

# lexo's manual page, written from its --help at every build, so that it
# cannot fall behind the options.
find_program(HELP2MAN help2man)
if(HELP2MAN)
  set(LEXO_MANPAGE ${CMAKE_BINARY_DIR}/lexo.1.gz)
  add_custom_command(OUTPUT ${LEXO_MANPAGE}
    COMMAND ${CMAKE_COMMAND} -E env LEXO=$<TARGET_FILE:lexo>
            ${HELP2MAN} --no-info
            "--name=check grammar files and evaluate sample texts against their rules"
            --output=lexo.1 ${PROJECT_SOURCE_DIR}/packaging/lexo-help.sh
    COMMAND gzip -9nf lexo.1
    DEPENDS lexo ${PROJECT_SOURCE_DIR}/packaging/lexo-help.sh
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    COMMENT "Writing lexo's manual page"
    VERBATIM)
  add_custom_target(lexo-manpage ALL DEPENDS ${LEXO_MANPAGE})
  install(FILES ${LEXO_MANPAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(WARNING "help2man is missing (scripts/bootstrap.sh installs it): "
                  "the package will have no manual page for lexo")
endif()

set(LEXORBIS_PACKAGE_MAINTAINER "Lexorbis developers <lexorbis@localhost>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lexorbis)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${LEXORBIS_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "workbench for writing and trying out grammars")
# Wrapped by hand: CPack passes the lines on as they are.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Lexorbis defines tokens and grammar rules in one document, and tokenizes\n"
  "and parses sample texts against a chosen rule, reporting every definition\n"
  "error by name and line.\n")
if(TARGET lexorbis)
  string(APPEND CPACK_PACKAGE_DESCRIPTION
    "The package holds the Qt workbench lexorbis, the command-line tool lexo,\n")
else()
  string(APPEND CPACK_PACKAGE_DESCRIPTION "The package holds the command-line tool lexo,\n")
endif()
string(APPEND CPACK_PACKAGE_DESCRIPTION
  "and example grammars with their samples and cases in\n"
  "/usr/share/lexorbis/examples.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Debian ships binaries without their debugging information.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
# Depends from the libraries the binaries link, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)

# Builds the package into a scratch folder and checks what it holds.
if(TARGET lexorbis)
  add_test(NAME packaging.deb
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/packaging/deb_test.sh
                   ${CMAKE_CPACK_COMMAND} ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR}
                   ${PROJECT_VERSION})
endif()
