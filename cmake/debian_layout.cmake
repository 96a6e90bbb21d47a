# The documents as a Debian package carries them: the man page and the changelogs compressed
# (reproducibly: no name, no time stamp), the licence as the copyright file.
find_program(DZ_GZIP gzip REQUIRED)
set(doc ${PROJECT_BINARY_DIR}/debian-doc)
add_custom_command(
  OUTPUT ${doc}/dudazavu.1.gz ${doc}/changelog.gz ${doc}/changelog.Debian.gz
  COMMAND ${DZ_GZIP} -9n -c ${PROJECT_BINARY_DIR}/dudazavu.1 > ${doc}/dudazavu.1.gz
  COMMAND ${DZ_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/CHANGELOG.md > ${doc}/changelog.gz
  COMMAND ${DZ_GZIP} -9n -c ${doc}/changelog.Debian > ${doc}/changelog.Debian.gz
  DEPENDS ${PROJECT_BINARY_DIR}/dudazavu.1 ${PROJECT_SOURCE_DIR}/CHANGELOG.md
          ${doc}/changelog.Debian
  VERBATIM)
add_custom_target(debian_doc ALL
                  DEPENDS ${doc}/dudazavu.1.gz ${doc}/changelog.gz ${doc}/changelog.Debian.gz)

# The package's own history: one entry per upstream version (SOURCE_DATE_EPOCH fixes its time).
string(TIMESTAMP packaged "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${doc}/changelog.Debian
     "dudazavu (${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}) unstable; urgency=medium\n\n"
     "  * DUDAZAVU ${PROJECT_VERSION}, packaged by scripts/package; see changelog.gz.\n\n"
     " -- ${DZ_PACKAGE_MAINTAINER}  ${packaged}\n")

# Debian's machine-readable copyright format, with the licence text as its body.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(REGEX REPLACE "\n+$" "" licence "${licence}")
string(REGEX REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REGEX REPLACE "\n" "\n " licence "${licence}")
file(WRITE ${doc}/copyright
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: dudazavu\n\n"
     "Files: *\n"
     "Copyright: 2026 the DUDAZAVU authors\n"
     "License: Expat\n"
     " ${licence}\n")

install(FILES ${doc}/dudazavu.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${doc}/changelog.gz ${doc}/changelog.Debian.gz ${doc}/copyright README.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
