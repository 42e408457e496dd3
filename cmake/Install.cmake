# Where an installation puts the programs and their files (GNUInstallDirs), set before
# the programs are built since the window programs find their ReadMe files by it.
#
# The documentation folder is the Debian package's, share/doc/<package>; each program's
# ReadMe.txt lies in a folder of its program's name there.
set(GTA_PACKAGE_NAME pictorn-coffrane)
# (An empty value is GNUInstallDirs' own default, share/doc/<project>, which Qt's package
# files may have put into the cache before.)
if(NOT CMAKE_INSTALL_DOCDIR)
  set(CMAKE_INSTALL_DOCDIR share/doc/${GTA_PACKAGE_NAME}
      CACHE PATH "Documentation (share/doc/${GTA_PACKAGE_NAME})" FORCE)
endif()
include(GNUInstallDirs)
# The documentation folder seen from the programs' folder, with a trailing separator.
file(RELATIVE_PATH GTA_DOCS_FROM_PROGRAMS ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DOCDIR})
set(GTA_DOCS_FROM_PROGRAMS "${GTA_DOCS_FROM_PROGRAMS}/")
