# Installed layout (cmake --install), desktop integration and the Debian
# package (cpack -G DEB). The program finds its pictures in the prefix's
# share/lumestack beside its bin folder, so the tree works from any prefix.
# The font is not installed: the package depends on fonts-roboto-unhinted.

set(LUMESTACK_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
# Folders made by the install get these modes whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# ---------------------------------------------------------------- build
# The icon theme's PNG files, drawn by the picture tool.
set(LUMESTACK_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(LUMESTACK_ICON_FILES)
foreach(side 16 22 24 32 48 64 128 256)
  list(APPEND LUMESTACK_ICON_FILES ${LUMESTACK_ICON_DIR}/hicolor/${side}x${side}/apps/lumestack.png)
endforeach()
add_custom_command(OUTPUT ${LUMESTACK_ICON_FILES}
  COMMAND lumestack_make_images --icons ${LUMESTACK_ICON_DIR}
  DEPENDS lumestack_make_images
  COMMENT "Drawing the theme icons"
  VERBATIM)

# Manual pages, gzipped as Debian expects (-n: no name or time stamp inside).
set(LUMESTACK_MAN_DIR ${CMAKE_BINARY_DIR}/man)
set(LUMESTACK_MAN_PAGES)
foreach(page lumestack.1 lumestack-trace.1)
  add_custom_command(OUTPUT ${LUMESTACK_MAN_DIR}/${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${LUMESTACK_MAN_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy ${LUMESTACK_PACKAGING_DIR}/${page} ${LUMESTACK_MAN_DIR}/${page}
    COMMAND gzip -9nf ${LUMESTACK_MAN_DIR}/${page}
    DEPENDS ${LUMESTACK_PACKAGING_DIR}/${page}
    VERBATIM)
  list(APPEND LUMESTACK_MAN_PAGES ${LUMESTACK_MAN_DIR}/${page}.gz)
endforeach()
add_custom_target(lumestack_install_files ALL DEPENDS ${LUMESTACK_ICON_FILES} ${LUMESTACK_MAN_PAGES})

# ---------------------------------------------------------------- install
foreach(program lumestack lumestack-trace)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION bin)
  endif()
endforeach()
set(LUMESTACK_PICTURES)
foreach(name logo.rgba logo_small.rgba icon.rgba icon_small.rgba)
  list(APPEND LUMESTACK_PICTURES ${CMAKE_BINARY_DIR}/assets/${name})
endforeach()
install(FILES ${LUMESTACK_PICTURES} DESTINATION share/lumestack)
install(FILES ${LUMESTACK_PACKAGING_DIR}/lumestack.desktop DESTINATION share/applications)
install(DIRECTORY ${LUMESTACK_ICON_DIR}/hicolor DESTINATION share/icons)
install(FILES ${LUMESTACK_PACKAGING_DIR}/lumestack.mime.xml
  DESTINATION share/mime/packages RENAME lumestack.xml)
install(FILES ${LUMESTACK_PACKAGING_DIR}/example.lumestack.Lumestack.metainfo.xml
  DESTINATION share/metainfo)
install(FILES ${LUMESTACK_MAN_PAGES} DESTINATION share/man/man1)

# ---------------------------------------------------------------- package
# The icon cache, desktop database and MIME database are brought up to date
# by dpkg triggers of the packages that own them, so no maintainer scripts.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumestack)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Lumestack")
set(CPACK_PACKAGE_CONTACT "Lumestack maintainers <maintainers@lumestack.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "plan optical set-ups on a breadboard with a live ray trace")
# Debian's long description: lines of at most 80 columns.
string(JOIN "\n" CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Lumestack places light sources, mirrors, lenses, gratings, beam splitters,"
  "dichroic mirrors, detectors, apertures, beam blocks, polarizers and wave"
  "plates on a breadboard and shows a live two-dimensional ray trace: rays"
  "coloured by wavelength, the power bookkeeping of the bench, and for every"
  "detector its irradiance profile, spectrum, polarization state and"
  "interference fringes."
  ""
  "The package also holds lumestack-trace, which traces a layout file from the"
  "command line and prints the result as JSON.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://lumestack.example/")
# Library dependencies come from dpkg-shlibdeps; the font is read at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-roboto-unhinted")
include(CPack)

# ---------------------------------------------------------------- tests
if(LUMESTACK_TESTS AND TARGET lumestack AND TARGET lumestack-trace)
  set(LUMESTACK_PACKAGING_TESTS ${CMAKE_SOURCE_DIR}/tests/packaging)
  add_test(NAME Packaging.InstalledTreeRunsFromAnyPrefix
    COMMAND bash ${LUMESTACK_PACKAGING_TESTS}/installed_tree_test.sh ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR})
  add_test(NAME Packaging.DesktopFilesValidate
    COMMAND bash ${LUMESTACK_PACKAGING_TESTS}/desktop_files_test.sh
      ${LUMESTACK_PACKAGING_DIR} ${CMAKE_BINARY_DIR}/lumestack-trace)
  set_tests_properties(Packaging.InstalledTreeRunsFromAnyPrefix PROPERTIES RESOURCE_LOCK lumestack_install)
  # The package is made from a release build: the sanitizer build's programs
  # need the sanitizer runtimes and are many times larger, so packaging them
  # would show nothing more and only slow the test run down.
  if(NOT LUMESTACK_SANITIZE)
    add_test(NAME Packaging.DebianPackage
      COMMAND bash ${LUMESTACK_PACKAGING_TESTS}/debian_package_test.sh ${CMAKE_BINARY_DIR})
    set_tests_properties(Packaging.DebianPackage PROPERTIES RESOURCE_LOCK lumestack_install)
  endif()
endif()
