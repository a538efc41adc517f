# SPDX-License-Identifier: MIT
# What `cmake --install` puts on a system, and the Debian package made of it: the program,
# its desktop entry, icons, metainfo, manual page, copyright and changelog. Nothing else of
# the build is installed.
include(GNUInstallDirs)

set(KOLVARI_ID org.kolvari.Theater)
set(KOLVARI_MAINTAINER "Seed 849af5ee maintainers <maintainers@users.noreply.c-seed-849af5ee.example>")
set(KOLVARI_SUMMARY "lessons in the signs of a manual sign language for theater words")
# The day this version was released, as the manual page, the metainfo and the changelog
# give it.
set(KOLVARI_RELEASE_DATE 2026-12-23)
set(KOLVARI_RELEASE_DATE_RFC2822 "Wed, 23 Dec 2026 12:00:00 +0000")

set(kolvari_pkg ${PROJECT_BINARY_DIR}/packaging)

# The copyright file carries the licence's own text, in Debian's layout.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" ignored "${license}")
set(KOLVARI_COPYRIGHT "${CMAKE_MATCH_1}")
string(FIND "${license}" "Permission is hereby granted" terms_start)
string(SUBSTRING "${license}" ${terms_start} -1 terms)
string(STRIP "${terms}" terms)
string(REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REPLACE "\n" "\n " terms "${terms}")
set(KOLVARI_LICENSE_TERMS " ${terms}")

configure_file(packaging/kolvari.1.in ${kolvari_pkg}/kolvari.1.in @ONLY)
# The OPTIONS section comes from the same table as --help.
add_executable(kolvari_manual packaging/make_manual.cpp)
target_link_libraries(kolvari_manual PRIVATE kolvari_programs)
add_custom_command(OUTPUT ${kolvari_pkg}/kolvari.1
                   COMMAND kolvari_manual ${kolvari_pkg}/kolvari.1.in ${kolvari_pkg}/kolvari.1
                   DEPENDS kolvari_manual ${kolvari_pkg}/kolvari.1.in VERBATIM)
configure_file(packaging/${KOLVARI_ID}.metainfo.xml.in ${kolvari_pkg}/${KOLVARI_ID}.metainfo.xml @ONLY)
configure_file(packaging/changelog.in ${kolvari_pkg}/changelog @ONLY)
configure_file(packaging/copyright.in ${kolvari_pkg}/copyright @ONLY)

# -n leaves out the name and time, so the same sources give the same package.
kolvari_find(program GZIP_PROGRAM gzip REQUIRED)
add_custom_command(OUTPUT ${kolvari_pkg}/kolvari.1.gz ${kolvari_pkg}/changelog.gz
                   COMMAND ${GZIP_PROGRAM} -9nkf ${kolvari_pkg}/kolvari.1 ${kolvari_pkg}/changelog
                   DEPENDS ${kolvari_pkg}/kolvari.1 ${kolvari_pkg}/changelog VERBATIM)

add_executable(kolvari_icon packaging/make_icon.cpp)
target_link_libraries(kolvari_icon PRIVATE kolvari_alphabet kolvari_headless)
set(kolvari_icon_sizes 16 32 48 64 128 256)
set(kolvari_icons)
foreach(size ${kolvari_icon_sizes})
  list(APPEND kolvari_icons ${kolvari_pkg}/icons/${size}x${size}/apps/${KOLVARI_ID}.png)
endforeach()
add_custom_command(OUTPUT ${kolvari_icons}
                   COMMAND kolvari_icon ${kolvari_pkg}/icons ${KOLVARI_ID} ${kolvari_icon_sizes}
                   DEPENDS kolvari_icon VERBATIM)
add_custom_target(kolvari_data ALL DEPENDS ${kolvari_icons} ${kolvari_pkg}/kolvari.1.gz
                                           ${kolvari_pkg}/changelog.gz)

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(TARGETS kolvari RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Where the program looks for its window (KOLVARI_MODULE_DIR beside bin/); never run itself.
install(TARGETS kolvari_window_module LIBRARY DESTINATION ${KOLVARI_MODULE_DIR}
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES packaging/${KOLVARI_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${kolvari_pkg}/${KOLVARI_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${kolvari_pkg}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${kolvari_pkg}/kolvari.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${kolvari_pkg}/copyright ${kolvari_pkg}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# What CPack runs to make the package: found by it when the package is made, written down
# here for the package's purpose (the window alone does not need them).
kolvari_find(program KOLVARI_SHLIBDEPS dpkg-shlibdeps FOR package)
kolvari_find(program KOLVARI_FILE file FOR package)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kolvari)
set(CPACK_PACKAGE_VENDOR "The KOLVARI for Theater developers")
set(CPACK_PACKAGE_CONTACT "${KOLVARI_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${KOLVARI_SUMMARY}")
set(CPACK_PACKAGE_DESCRIPTION
    "KOLVARI for Theater is a suite of small programs for learners of a manual
sign language and their teachers. Line-drawn hands sign theater words on a
320 x 200 four-colour screen, with beeps and a little tune.

From the main menu pick the manual alphabet, the fingerspeller, three drama
lessons or the lessons of describing words, feelings and emotions, and
practise the signs or be tested on them.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_OBJCOPY_EXECUTABLE "${CMAKE_OBJCOPY}")
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/strip_comment.cmake)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KOLVARI_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends comes from the libraries the program and its window module link, not from a list
# kept by hand, and from the packages of those it loads at their first call.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
get_property(on_demand GLOBAL PROPERTY kolvari_on_demand_packages)
list(JOIN on_demand ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_RPM_PACKAGE_LICENSE MIT)
include(CPack)
