# SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
# SPDX-License-Identifier: BSD-3-Clause

# Where `cmake --install` puts things. Every destination is relative to the
# prefix, so that `cmake --install <build> --prefix X` moves all of it under X
# and the installed libraries still find each other (relative RUNPATH).
#
# GPI_QML_INSTALL_DIR is Qt's own QML import directory taken relative to Qt's
# prefix (lib/<arch>/qt5/qml on Debian). A top-level build given no prefix
# installs into Qt's prefix, so that by default the modules land where the
# QML engine looks. Both are cached by the first configure and kept by every
# later one.

include(GpiQtPaths)
if(GPI_WITH_QT)
    set(_gpi_qt_prefix ${GPI_QT_PREFIX})
    set(_gpi_qt_qml ${GPI_QT_QML_DIR})
    # A cross build's Qt is a staging copy: its prefix is no place to install.
    if(PROJECT_IS_TOP_LEVEL AND CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT
       AND NOT CMAKE_CROSSCOMPILING AND _gpi_qt_prefix)
        set(CMAKE_INSTALL_PREFIX ${_gpi_qt_prefix} CACHE PATH "Install path prefix" FORCE)
    endif()
endif()
# After the prefix is settled: Debian's library directory depends on it.
include(GNUInstallDirs)

# A Qt 5 and a Qt 6 build share a prefix as Qt's own modules do: whatever is not
# in the major's QML directory carries the major in its name (GPIEnumeratorQt5,
# GPIEnumeratorQt6), the CMake package among them.
set(GPI_PACKAGE_NAME GPIEnumeratorQt${GPI_QT_MAJOR})
set(GPI_INCLUDE_INSTALL_DIR ${CMAKE_INSTALL_INCLUDEDIR}/${GPI_PACKAGE_NAME})
set(GPI_CMAKE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/${GPI_PACKAGE_NAME})
set(GPI_DOC_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/doc/${GPI_PACKAGE_NAME})

if(GPI_WITH_QT)
    set(_gpi_qml_default ${CMAKE_INSTALL_LIBDIR}/qt${GPI_QT_MAJOR}/qml)
    if(_gpi_qt_qml)
        file(RELATIVE_PATH _gpi_relative ${_gpi_qt_prefix} ${_gpi_qt_qml})
        if(NOT _gpi_relative MATCHES "^\\.\\./")
            set(_gpi_qml_default ${_gpi_relative})
        endif()
    endif()
    set(GPI_QML_INSTALL_DIR ${_gpi_qml_default} CACHE PATH
        "QML import directory to install the modules into, relative to the prefix")
endif()

# gpi_shared_library(TARGET): TARGET's file named for the Qt major beside its
# versioned SONAME (libgpisim-qt5.so.1), so that the libraries of two majors
# live in one folder and a change of their ABI gets a new name. Windows keeps
# its plain DLL names: a Windows host carries one Qt.
function(gpi_shared_library target)
    if(NOT WIN32)
        set_target_properties(${target} PROPERTIES
            OUTPUT_NAME ${target}-qt${GPI_QT_MAJOR}
            SOVERSION ${PROJECT_VERSION_MAJOR})
    endif()
endfunction()
