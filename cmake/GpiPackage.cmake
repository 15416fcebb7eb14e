# SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
# SPDX-License-Identifier: BSD-3-Clause

# `cpack` in the build directory: the install as Debian packages, split as
# Debian splits Qt's modules, one set per Qt major that installs beside the
# other's. Their prefix is /usr, so that the modules land in the
# distribution's QML directory when GPI_QML_INSTALL_DIR is Qt's own (the
# default).
#
#   libgpienumerator-qt<M>-<SO>  the libraries (the port, the simulator)
#   qml-module-gpienumerator     the GPIEnumerator module (qml6-module-... for Qt 6)
#   qml-module-gpisimulator      the GPISimulator module and its panel
#   libgpienumerator-qt<M>-dev   headers and the CMake package
#   gpienumerator-qt<M>-doc      the HTML reference
set(_major ${GPI_QT_MAJOR})
if(_major EQUAL 5)
    set(_qml qml-module)
    # The Qt modules the simulator's QML imports, as Debian packages them.
    set(_quick "qml-module-qtqml, qml-module-qtquick2, qml-module-qtquick-controls2, \
qml-module-qtquick-layouts, qml-module-qtquick-window2")
    set(_qtdev qtbase5-dev)
else()
    set(_qml qml${_major}-module)
    set(_quick "qml${_major}-module-qtqml, qml${_major}-module-qtquick, \
qml${_major}-module-qtquick-controls, qml${_major}-module-qtquick-layouts, \
qml${_major}-module-qtquick-window")
    set(_qtdev qt${_major}-base-dev)
endif()

set(CPACK_PACKAGE_NAME gpienumerator-qt${_major})
set(CPACK_PACKAGE_VENDOR GPIEnumerator)
set(CPACK_PACKAGE_CONTACT "${GPI_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${GPI_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${GPI_DEBIAN_REVISION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "QML types for a mixing console's GPIs")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PROJECT_HOMEPAGE_URL}")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
# The system's and Qt's packages each needs, found from what its files link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The modules' plug-ins link the libraries of the runtime package, whose
# staged files dpkg-shlibdeps finds from each package's own staging folder.
if(IS_ABSOLUTE ${GPI_QML_INSTALL_DIR})
    set(_staged ../runtime${GPI_QML_INSTALL_DIR})
else()
    set(_staged ../runtime${CPACK_PACKAGING_INSTALL_PREFIX}/${GPI_QML_INSTALL_DIR})
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${_staged}/GPIEnumerator ${_staged}/GPISimulator)
set(CPACK_COMPONENTS_ALL runtime gpienumerator gpisimulator dev)
if(TARGET gpidoc)
    list(APPEND CPACK_COMPONENTS_ALL doc)
endif()

# gpi_package(COMPONENT NAME SECTION SUMMARY [DEPENDS component...] [EXTRA deb...])
function(gpi_package component name section summary)
    cmake_parse_arguments(PARSE_ARGV 4 arg "" "" "DEPENDS;EXTRA")
    string(TOUPPER ${component} _c)
    set(CPACK_DEBIAN_${_c}_PACKAGE_NAME ${name} PARENT_SCOPE)
    set(CPACK_DEBIAN_${_c}_PACKAGE_SECTION ${section} PARENT_SCOPE)
    set(CPACK_COMPONENT_${_c}_DESCRIPTION "${summary}" PARENT_SCOPE)
    set(CPACK_COMPONENT_${_c}_DEPENDS ${arg_DEPENDS} PARENT_SCOPE)
    if(arg_EXTRA)
        set(CPACK_DEBIAN_${_c}_PACKAGE_DEPENDS "${arg_EXTRA}" PARENT_SCOPE)
    endif()
    # Debian wants the licence of every package beside its documentation.
    set(_optional "")
    if(component STREQUAL "doc")
        set(_optional EXCLUDE_FROM_ALL)
    endif()
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${name}
            RENAME copyright COMPONENT ${component} ${_optional})
endfunction()

set(_so ${PROJECT_VERSION_MAJOR})
gpi_package(runtime libgpienumerator-qt${_major}-${_so} libs
    "GPIEnumerator's libraries for Qt ${_major}: the Win32 port and the simulated GPI server")
gpi_package(gpienumerator ${_qml}-gpienumerator libs
    "Qt ${_major} QML module GPIEnumerator: a mixing console's GPIs as QML types"
    DEPENDS runtime)
gpi_package(gpisimulator ${_qml}-gpisimulator libs
    "Qt ${_major} QML module GPISimulator: a simulated GPI server and its panel"
    DEPENDS runtime gpienumerator EXTRA "${_quick}")
gpi_package(dev libgpienumerator-qt${_major}-dev libdevel
    "GPIEnumerator for Qt ${_major}: the simulator's C++ API and the CMake package"
    DEPENDS runtime gpienumerator gpisimulator EXTRA ${_qtdev})
gpi_package(doc gpienumerator-qt${_major}-doc doc "GPIEnumerator's reference, HTML")
set(CPACK_DEBIAN_DOC_PACKAGE_ARCHITECTURE all)
include(CPack)
