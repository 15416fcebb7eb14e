# `cpack` in the build directory: a Debian package of the install. Its prefix
# is /usr, so that the modules land in the distribution's QML directory when
# GPI_QML_INSTALL_DIR is Qt's own (the default).
# One package per Qt major; they share the headers and the CMake package.
if(GPI_QT_MAJOR EQUAL 5)
    set(CPACK_PACKAGE_NAME gpienumerator)
    set(CPACK_DEBIAN_PACKAGE_CONFLICTS gpienumerator-qt6)
else()
    set(CPACK_PACKAGE_NAME gpienumerator-qt${GPI_QT_MAJOR})
    set(CPACK_DEBIAN_PACKAGE_CONFLICTS gpienumerator)
endif()
set(CPACK_PACKAGE_VENDOR GPIEnumerator)
set(CPACK_PACKAGE_CONTACT "GPIEnumerator maintainers <gpienumerator@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "QML types for a mixing console's GPIs, with a simulated GPI server")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
# The Qt packages it needs, found from what the libraries link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
