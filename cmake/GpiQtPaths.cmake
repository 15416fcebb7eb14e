# SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
# SPDX-License-Identifier: BSD-3-Clause

# Where the build's Qt is, and what its programs need told at run time.
#
# GPI_QT_PREFIX, GPI_QT_QML_DIR  Qt's prefix and QML directory, absolute; empty
#                                when Qt cannot tell
# GPI_QML_IMPORT_PATH            QML2_IMPORT_PATH for the build tree's programs:
#                                its qml/ and, when Qt does not find it itself,
#                                Qt's own QML directory
# GPI_QT_PLUGIN_PATH             QT_PLUGIN_PATH for them: Qt's plug-in
#                                directory when Qt does not find it itself
# GPI_QT_RUNTIME_ENV             that variable as a list of NAME=VALUE (empty
#                                when not needed), for a test's ENVIRONMENT
#
# A Qt 5.11 is not relocatable: unpacked elsewhere than where it was built, it
# reports and searches its build prefix. Its CMake package is relocatable and
# tells where it is.

# gpi_qt_paths(PREFIX_VAR QML_VAR [MOVED_VAR]): Qt's prefix and QML directory;
# MOVED_VAR is true when Qt is not where it was built.
function(gpi_qt_paths prefix_var qml_var)
    set(_prefix "")
    set(_qml "")
    set(_moved FALSE)
    if(DEFINED QT${GPI_QT_MAJOR}_INSTALL_PREFIX AND DEFINED QT${GPI_QT_MAJOR}_INSTALL_QML)
        # Qt 6 states them in its CMake package, the QML directory relative.
        set(_prefix ${QT${GPI_QT_MAJOR}_INSTALL_PREFIX})
        set(_qml ${_prefix}/${QT${GPI_QT_MAJOR}_INSTALL_QML})
    elseif(TARGET Qt${GPI_QT_MAJOR}::qmake)
        get_target_property(_qmake Qt${GPI_QT_MAJOR}::qmake IMPORTED_LOCATION)
        execute_process(COMMAND ${_qmake} -query QT_INSTALL_PREFIX
                        OUTPUT_VARIABLE _prefix OUTPUT_STRIP_TRAILING_WHITESPACE
                        RESULT_VARIABLE _failed1 ERROR_QUIET)
        execute_process(COMMAND ${_qmake} -query QT_INSTALL_QML
                        OUTPUT_VARIABLE _qml OUTPUT_STRIP_TRAILING_WHITESPACE
                        RESULT_VARIABLE _failed2 ERROR_QUIET)
        if(_failed1 OR _failed2)
            set(_prefix "")
            set(_qml "")
        elseif(NOT EXISTS "${_qml}" AND Qt5Core_DIR)
            # <prefix>/lib/cmake/Qt5Core
            get_filename_component(_here "${Qt5Core_DIR}/../../.." ABSOLUTE)
            file(RELATIVE_PATH _relative "${_prefix}" "${_qml}")
            set(_prefix ${_here})
            set(_qml ${_here}/${_relative})
            set(_moved TRUE)
        endif()
    endif()
    set(${prefix_var} "${_prefix}" PARENT_SCOPE)
    set(${qml_var} "${_qml}" PARENT_SCOPE)
    if(ARGC GREATER 2)
        set(${ARGV2} ${_moved} PARENT_SCOPE)
    endif()
endfunction()

set(GPI_QML_IMPORT_PATH ${GPI_QML_DIR})
set(GPI_QT_PLUGIN_PATH "")
set(GPI_QT_RUNTIME_ENV "")
if(GPI_WITH_QT)
    gpi_qt_paths(GPI_QT_PREFIX GPI_QT_QML_DIR _gpi_qt_moved)
    # Cached for scripts/test, which checks the install against them.
    set(GPI_QT_PREFIX ${GPI_QT_PREFIX} CACHE INTERNAL "Qt's prefix")
    set(GPI_QT_QML_DIR ${GPI_QT_QML_DIR} CACHE INTERNAL "Qt's QML directory")
    # Windows programs get them from scripts/wine-run --qt, as Windows paths
    # in a ';' list.
    if(_gpi_qt_moved AND NOT WIN32)
        set(GPI_QML_IMPORT_PATH "${GPI_QML_DIR}:${GPI_QT_QML_DIR}")
        set(GPI_QT_PLUGIN_PATH ${GPI_QT_PREFIX}/plugins)
        set(GPI_QT_RUNTIME_ENV "QT_PLUGIN_PATH=${GPI_QT_PLUGIN_PATH}")
    endif()
    set(GPI_QT_PLUGIN_PATH "${GPI_QT_PLUGIN_PATH}" CACHE INTERNAL "Qt's plug-ins, if it needs telling")
endif()
