# SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
# SPDX-License-Identifier: BSD-3-Clause

# `cpack` in the build directory: the install as Debian packages, split as
# Debian splits Qt's modules, one set per Qt major that installs beside the
# other's. Their prefix is /usr, so that the modules land in the
# distribution's QML directory when GPI_QML_INSTALL_DIR is Qt's own (the
# default). The simulator is in packages of its own, which a production
# install does not pull in.
#
#   libgpienumerator-qt<M>-<SO>  the Win32 port, which the plug-in and servers share
#   qml-module-gpienumerator     the GPIEnumerator module (qml6-module-... for Qt 6)
#   libgpisim-qt<M>-<SO>         the simulated GPI server, a library to link
#   qml-module-gpisimulator      the GPISimulator module and its panel
#   libgpienumerator-qt<M>-dev   headers, the simulator's name link, the CMake package
#   gpienumerator-doc            the manual, HTML and Qt help; the same for both majors
#   gpienumerator-qt<M>-dbg      the debug symbols of the others' stripped binaries
#
# Each package's copyright and changelog (made from CHANGELOG.md) are installed
# for the packages alone: `cmake --install` without a component leaves them out.
include(gpidebianchangelog)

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
set(CPACK_DEBIAN_PACKAGE_SOURCE ${CPACK_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${GPI_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PROJECT_HOMEPAGE_URL}")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
# Files root:root, directories 0755, control files as dpkg makes them.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Stripped binaries, their debug symbols in a package of their own. (CPack's
# own .ddeb packages list their files' staging paths in md5sums and hold no
# copyright: not used.)
set(CPACK_STRIP_FILES ON)
# The system's and Qt's packages each needs, found from what its files link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The modules' plug-ins link the port in GPIEnumerator/, whose staged file
# dpkg-shlibdeps finds from each package's own staging folder.
if(IS_ABSOLUTE ${GPI_QML_INSTALL_DIR})
    set(_staged ../runtime${GPI_QML_INSTALL_DIR})
else()
    set(_staged ../runtime${CPACK_PACKAGING_INSTALL_PREFIX}/${GPI_QML_INSTALL_DIR})
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${_staged}/GPIEnumerator
    ../simruntime${CPACK_PACKAGING_INSTALL_PREFIX}/${GPI_LIB_INSTALL_DIR})
set(CPACK_COMPONENTS_ALL runtime gpienumerator simruntime gpisimulator dev)
if(NOT WIN32)
    list(APPEND CPACK_COMPONENTS_ALL dbg)
endif()
if(TARGET gpidoc)
    list(APPEND CPACK_COMPONENTS_ALL doc)
endif()

set(_changelog ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz)
if(NOT WIN32)
    gpi_debian_changelog(${PROJECT_SOURCE_DIR}/CHANGELOG.md ${_changelog}
        ${CPACK_PACKAGE_NAME} ${GPI_DEBIAN_REVISION} "${GPI_MAINTAINER}")
endif()

# gpi_wrap(OUT TEXT): TEXT in lines of at most 79 characters, as Debian's
# descriptions want them.
function(gpi_wrap out text)
    string(REPLACE " " ";" _words "${text}")
    set(_lines "")
    set(_line "")
    foreach(_word IN LISTS _words)
        string(LENGTH "${_line} ${_word}" _length)
        if(_line AND _length GREATER 78)
            string(APPEND _lines "${_line}\n")
            set(_line "${_word}")
        elseif(_line)
            string(APPEND _line " ${_word}")
        else()
            set(_line "${_word}")
        endif()
    endforeach()
    set(${out} "${_lines}${_line}" PARENT_SCOPE)
endfunction()

# gpi_package(COMPONENT NAME SECTION SUMMARY DESCRIPTION [DEPENDS component...]
#             [EXTRA deb...])
function(gpi_package component name section summary description)
    cmake_parse_arguments(PARSE_ARGV 5 arg "" "" "DEPENDS;EXTRA")
    string(TOUPPER ${component} _c)
    set(CPACK_DEBIAN_${_c}_PACKAGE_NAME ${name} PARENT_SCOPE)
    set(CPACK_DEBIAN_${_c}_PACKAGE_SECTION ${section} PARENT_SCOPE)
    # The summary, then the extended description.
    gpi_wrap(_description "${description}")
    set(CPACK_DEBIAN_${_c}_DESCRIPTION "${summary}\n${_description}" PARENT_SCOPE)
    set(CPACK_COMPONENT_${_c}_DEPENDS ${arg_DEPENDS} PARENT_SCOPE)
    if(arg_EXTRA)
        set(CPACK_DEBIAN_${_c}_PACKAGE_DEPENDS "${arg_EXTRA}" PARENT_SCOPE)
    endif()
    if(WIN32)
        return()
    endif()
    # Debian wants the licence and the changelog of every package beside its
    # documentation; a plain install has no use for either, nor for the
    # notes to lintian (cmake/debian/lintian-overrides: what is left, and why).
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${name}
            RENAME copyright COMPONENT ${component} EXCLUDE_FROM_ALL)
    install(FILES ${_changelog} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${name}
            COMPONENT ${component} EXCLUDE_FROM_ALL)
    set(GPI_LINTIAN_MORE "")
    if(component STREQUAL "simruntime")
        set(GPI_LINTIAN_MORE "\
# CPack adds an ldconfig call to the maintainer scripts of a package with a
# library under /usr/lib; the package's ldconfig trigger makes it needless but
# harmless.
${name}: maintscript-calls-ldconfig")
    endif()
    configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/lintian-overrides.in
                   ${PROJECT_BINARY_DIR}/debian/${component}/${name} @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/debian/${component}/${name}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
            COMPONENT ${component} EXCLUDE_FROM_ALL)
endfunction()

set(_so ${PROJECT_VERSION_MAJOR})
set(_about "GPIEnumerator makes a mixing console's general-purpose inputs and outputs \
(GPIs) usable from QML as ordinary types, talking to the console's GPI server through \
COM.")
gpi_package(runtime libgpienumerator-qt${_major}-${_so} libs
    "Win32/COM port of GPIEnumerator for Qt ${_major}"
    "${_about} This package holds the small Win32 and COM layer that the QML \
plug-in and every GPI server library of a process share on Linux.")
gpi_package(gpienumerator ${_qml}-gpienumerator libs
    "Qt ${_major} QML module GPIEnumerator: a mixing console's GPIs"
    "${_about} This package holds the QML module GPIEnumerator 1.0: boolean, \
analogue and text outputs, state, fader, wheel and sensor inputs, command \
triggers, and a list of the GPIs of one type."
    DEPENDS runtime)
gpi_package(simruntime libgpisim-qt${_major}-${_so} libs
    "simulated GPI server of GPIEnumerator for Qt ${_major}"
    "${_about} This package holds libgpisim, an in-process GPI server that plays \
the console's hardware, with a C++ control API for an application's tests."
    DEPENDS runtime)
gpi_package(gpisimulator ${_qml}-gpisimulator libs
    "Qt ${_major} QML module GPISimulator: a simulated GPI server"
    "${_about} This package holds the QML module GPISimulator 1.0, which makes \
the simulated server the process's own and plays it from QML, with a panel \
that shows all of its hardware."
    DEPENDS simruntime gpienumerator EXTRA "${_quick}")
gpi_package(dev libgpienumerator-qt${_major}-dev libdevel
    "development files of GPIEnumerator for Qt ${_major}"
    "${_about} This package holds the CMake package GPIEnumeratorQt${_major}, \
which gives an application the QML import directory, and the simulator's C++ \
control API to link into its tests."
    DEPENDS runtime gpienumerator simruntime gpisimulator EXTRA ${_qtdev})
# Byte for byte the same package from a Qt 5 and a Qt 6 build.
gpi_package(doc gpienumerator-doc doc
    "manual of GPIEnumerator"
    "${_about} This package holds its manual in HTML and as a Qt help file for \
Qt Creator: every QML type, the simulator, building, installing and deploying.")
set(CPACK_DEBIAN_DOC_PACKAGE_ARCHITECTURE all)
# The manual registered with doc-base, which lists it in documentation browsers.
if(TARGET gpidoc AND NOT WIN32)
    set(_docbase ${PROJECT_BINARY_DIR}/debian/doc-base/${CPACK_DEBIAN_DOC_PACKAGE_NAME})
    set(_html /usr/${GPI_DOC_INSTALL_DIR}/html)
    file(WRITE ${_docbase} "Document: ${CPACK_DEBIAN_DOC_PACKAGE_NAME}
Title: GPIEnumerator Manual
Author: The GPIEnumerator authors
Abstract: The QML types of GPIEnumerator, which make a mixing console's GPIs
 usable from QML, the simulated GPI server, and how to build, install and
 deploy them.
Section: Programming

Format: HTML
Index: ${_html}/index.html
Files: ${_html}/*.html
")
    install(FILES ${_docbase} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc-base
            COMPONENT doc EXCLUDE_FROM_ALL)
endif()
if(NOT WIN32)
    gpi_package(dbg gpienumerator-qt${_major}-dbg debug
        "debug symbols of GPIEnumerator for Qt ${_major}"
        "${_about} This package holds the debug symbols of the port, the \
simulator and the two QML modules' plug-ins, which the other packages ship \
stripped."
        DEPENDS runtime gpienumerator simruntime gpisimulator)
    set(CPACK_DEBIAN_DBG_PACKAGE_SHLIBDEPS OFF)
    foreach(_target gpiplatform gpisim gpienumeratorplugin gpisimulatorplugin)
        install(CODE "set(GPI_DEBUG_BINARY \"$<TARGET_FILE:${_target}>\")
set(GPI_READELF \"${CMAKE_READELF}\")
set(GPI_OBJCOPY \"${CMAKE_OBJCOPY}\")
include(\"${CMAKE_CURRENT_LIST_DIR}/gpiinstalldebug.cmake\")"
                COMPONENT dbg EXCLUDE_FROM_ALL)
    endforeach()
endif()

# The simulator's library is linked by other packages: its shlibs and symbols
# files tell dpkg-shlibdeps which package a binary linked against it needs;
# its trigger has ldconfig see it. (CPack's shlibs option would give the
# port's private library shlibs as well.)
if(NOT WIN32)
    set(_control ${PROJECT_BINARY_DIR}/debian/simruntime)
    file(WRITE ${_control}/shlibs
        "libgpisim-qt${_major} ${_so} libgpisim-qt${_major}-${_so} (>= ${PROJECT_VERSION})\n")
    file(WRITE ${_control}/triggers "activate-noawait ldconfig\n")
    add_custom_command(OUTPUT ${_control}/symbols
        COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DLIBRARY=$<TARGET_FILE:gpisim>
                -DSONAME=$<TARGET_SONAME_FILE_NAME:gpisim>
                -DPACKAGE=libgpisim-qt${_major}-${_so}
                -DDEV=libgpienumerator-qt${_major}-dev -DVERSION=${PROJECT_VERSION}
                -DOUTPUT=${_control}/symbols -P ${CMAKE_CURRENT_LIST_DIR}/gpidebiansymbols.cmake
        DEPENDS gpisim ${CMAKE_CURRENT_LIST_DIR}/gpidebiansymbols.cmake
        COMMENT "Debian symbols file of libgpisim"
        VERBATIM)
    add_custom_target(gpisimsymbols ALL DEPENDS ${_control}/symbols)
    set(CPACK_DEBIAN_SIMRUNTIME_PACKAGE_CONTROL_EXTRA
        ${_control}/shlibs ${_control}/symbols ${_control}/triggers)
endif()
include(CPack)
