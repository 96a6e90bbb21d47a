# What cpack builds (scripts/package): the Debian package, and in the Windows build the zip
# of the install() rules. Name, version and texts come from project() and from here, so that
# a package never disagrees with --version.
set(CPACK_PACKAGE_NAME dudazavu)
set(CPACK_PACKAGE_VENDOR "the DUDAZAVU authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "configuration utility for the TOLVANE file manager's TL.COM")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "TOLVANE, a DOS file manager, keeps its settings inside its own program\n"
       "file, TL.COM. DUDAZAVU recognises the TOLVANE version from the file and\n"
       "edits its printer codes, macro keys, preferences and window colours in\n"
       "place, byte for byte, or copies every setting over from another TL.COM.\n"
       "It runs full-screen (80 x 25) in a terminal, for people who still run\n"
       "TOLVANE in DOSBox, on an old PC or in another PC emulator.\n"
       ".\n"
       "It knows the drive letters of DOSBox's mount lines, or of --drive C=DIR,\n"
       "so that C:\\TOLVANE opens the file that DOSBox shows there. Besides the\n"
       "editor:\n"
       " dudazavu --export      the settings as TOML text\n"
       " dudazavu --import      set them from such a text, all or nothing\n"
       " dudazavu --info        what a TL.COM is and holds\n"
       " dudazavu --image       TL.COM inside an emulator's disk image\n"
       " dudazavu --keys        what each key of the terminal sends\n"
       " dudazavu --sample      a harmless sample TL.COM to try it on\n"
       "Completions for bash, zsh and fish come with it.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-windows-x86_64)
else()
  set(CPACK_GENERATOR DEB)
endif()

set(DZ_PACKAGE_MAINTAINER "the DUDAZAVU authors <dudazavu@example.org>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${DZ_PACKAGE_MAINTAINER}")
# Where the man page asks for bug reports: the maintainer's address.
string(REGEX REPLACE "^.*<([^>]+)>.*$" "\\1" DZ_BUG_ADDRESS "${DZ_PACKAGE_MAINTAINER}")
# The Debian revision of this upstream version: bump it when only the packaging changes.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
