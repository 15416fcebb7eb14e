# SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
# SPDX-License-Identifier: BSD-3-Clause

# Where `cmake --install` puts things. Every destination is relative to the
# prefix, so that `cmake --install <build> --prefix X` moves all of it under X
# and the installed libraries still find each other (relative RUNPATH).
#
# The layout under the prefix is Qt's own under its prefix: the libraries in
# GPI_LIB_INSTALL_DIR, Qt's library directory (lib/<arch> on Debian), the modules in
# GPI_QML_INSTALL_DIR, Qt's QML import directory taken relative to Qt's prefix
# (lib/<arch>/qt5/qml on Debian). The prefix is CMake's default, /usr/local,
# so that `cmake --install` writes nothing into the distribution's own
# directories: there the packages put the modules (prefix /usr), or an
# application names the import directory. Both are cached by the first
# configure and kept by every later one.

include(GpiQtPaths)
include(GNUInstallDirs)
# The libraries' directory, GPI_LIB_INSTALL_DIR: Qt's, relative to Qt's prefix,
# else GNUInstallDirs' (which Qt 6's package has already chosen for
# /usr/local, without the multiarch part).
set(_gpi_lib_default ${CMAKE_INSTALL_LIBDIR})
if(GPI_WITH_QT)
    set(_gpi_qt_prefix ${GPI_QT_PREFIX})
    set(_gpi_qt_qml ${GPI_QT_QML_DIR})
    if(_gpi_qt_prefix)
        # <libdir>/cmake/Qt<M>Core
        get_filename_component(_gpi_qt_lib "${Qt${GPI_QT_MAJOR}Core_DIR}/../.." ABSOLUTE)
        file(RELATIVE_PATH _gpi_relative ${_gpi_qt_prefix} ${_gpi_qt_lib})
        if(_gpi_relative AND NOT _gpi_relative MATCHES "^\\.\\./")
            set(_gpi_lib_default ${_gpi_relative})
        endif()
    endif()
endif()
set(GPI_LIB_INSTALL_DIR ${_gpi_lib_default} CACHE PATH
    "Directory to install the libraries into, relative to the prefix")

# A Qt 5 and a Qt 6 build share a prefix as Qt's own modules do: whatever is not
# in the major's QML directory carries the major in its name (GPIEnumeratorQt5,
# GPIEnumeratorQt6), the CMake package among them.
set(GPI_PACKAGE_NAME GPIEnumeratorQt${GPI_QT_MAJOR})
set(GPI_INCLUDE_INSTALL_DIR ${CMAKE_INSTALL_INCLUDEDIR}/${GPI_PACKAGE_NAME})
set(GPI_CMAKE_INSTALL_DIR ${GPI_LIB_INSTALL_DIR}/cmake/${GPI_PACKAGE_NAME})
# The manual is the same for both majors (Qt 5's qdoc makes it): one place,
# one package.
set(GPI_DOC_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/doc/gpienumerator-doc)

if(GPI_WITH_QT)
    set(_gpi_qml_default ${GPI_LIB_INSTALL_DIR}/qt${GPI_QT_MAJOR}/qml)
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
