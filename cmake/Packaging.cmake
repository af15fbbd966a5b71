# What an installation holds beside the programs, and the Debian package CPack makes of it
# (cpack -G DEB in the build folder: vaultpeek_VERSION_ARCH.deb).

install(TARGETS vaultpeek-thumbnailer RUNTIME DESTINATION bin)

# The desktop: the program's entry with the MIME types it opens, its icon at several sizes,
# the game formats' MIME types and the thumbnailer that draws them.
if(VAULTPEEK_GUI)
    install(FILES ${PROJECT_SOURCE_DIR}/data/vaultpeek.desktop DESTINATION share/applications)
endif()
foreach(side 16 24 32 48 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/data/icons/hicolor/${side}x${side}/vaultpeek.png
            DESTINATION share/icons/hicolor/${side}x${side}/apps)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/data/icons/vaultpeek.png DESTINATION share/icons/hicolor/64x64/apps)
install(FILES ${PROJECT_SOURCE_DIR}/data/mime/vaultpeek.xml DESTINATION share/mime/packages)
install(FILES ${PROJECT_SOURCE_DIR}/data/vaultpeek.thumbnailer DESTINATION share/thumbnailers)

# Manual pages: each docs/man/NAME.SECTION is installed compressed, as Debian keeps them, in
# share/man/manSECTION.
file(GLOB VAULTPEEK_MAN_PAGES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/*.[1-9])
set(compressed_pages "")
foreach(page ${VAULTPEEK_MAN_PAGES})
    get_filename_component(name ${page} NAME)
    string(REGEX REPLACE ".*\\.([1-9])$" "\\1" section ${name})
    set(compressed ${CMAKE_BINARY_DIR}/man/${name}.gz)
    add_custom_command(OUTPUT ${compressed}
        COMMAND ${CMAKE_COMMAND} -E copy ${page} ${CMAKE_BINARY_DIR}/man/${name}
        COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/man/${name}
        DEPENDS ${page} VERBATIM)
    list(APPEND compressed_pages ${compressed})
    install(FILES ${compressed} DESTINATION share/man/man${section})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${compressed_pages})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vaultpeek)
set(CPACK_PACKAGE_VENDOR Vaultpeek)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "browser for the data files of computer games")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Vaultpeek shows the folders and pack files of games (VPK, BSP, ZIP, KEY/BIF, BSA, GCF, Gothic 3 and "
    "more) as one tree, previews their textures, models and maps, and copies and converts files out of "
    "them. Its command line lists, extracts, converts and draws them, and mounts them as read-only "
    "folders through FUSE; file managers get thumbnails of textures and models.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Vaultpeek developers <vaultpeek@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# Depends is computed from the programs' shared libraries; fusermount3 unmounts, and the MIME
# and desktop databases are rebuilt by their packages' triggers.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fuse3")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils")
include(CPack)
