# SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
# SPDX-License-Identifier: BSD-3-Clause

# The install: both QML modules under GPI_QML_INSTALL_DIR, each with the
# libraries it needs, and a CMake package through which an application finds
# the import directory and links the simulator for its own tests. Included once every target exists; GpiInstallDirs chose the places.
include(CMakePackageConfigHelpers)

# The absolute place of an install destination for the configured prefix.
function(gpi_full_path out dir)
    if(IS_ABSOLUTE ${dir})
        set(${out} ${dir} PARENT_SCOPE)
    else()
        set(${out} ${CMAKE_INSTALL_PREFIX}/${dir} PARENT_SCOPE)
    endif()
endfunction()

# gpi_install_rpath(TARGET DESTINATION DIR...): TARGET, installed into
# DESTINATION, finds its libraries in the install destinations DIR..., each
# relative to itself, so that the whole install can move to another prefix.
function(gpi_install_rpath target destination)
    gpi_full_path(_from ${destination})
    set(_rpath "")
    foreach(_dir IN LISTS ARGN)
        gpi_full_path(_to ${_dir})
        file(RELATIVE_PATH _relative ${_from} ${_to})
        string(REGEX REPLACE "/$" "" _relative "${_relative}")
        if(_relative)
            list(APPEND _rpath "$ORIGIN/${_relative}")
        else()
            list(APPEND _rpath "$ORIGIN")
        endif()
    endforeach()
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "${_rpath}")
endfunction()

# A QML module: its plug-in and the files gpi_qml_module() recorded, in the
# directory of the module's name under the import directory, each file at its
# place in the build's module directory. COMPONENT is its package's.
function(gpi_install_qml_module target component out_destination)
    get_target_property(_dir ${target} GPI_QML_MODULE_DIR)
    get_target_property(_files ${target} GPI_QML_FILES)
    get_filename_component(_name ${_dir} NAME)
    set(_destination ${GPI_QML_INSTALL_DIR}/${_name})
    install(TARGETS ${target} LIBRARY DESTINATION ${_destination} COMPONENT ${component})
    foreach(_file IN LISTS _files)
        file(RELATIVE_PATH _relative ${_dir} ${_file})
        get_filename_component(_subdir ${_relative} DIRECTORY)
        install(FILES ${_file} DESTINATION ${_destination}/${_subdir} COMPONENT ${component})
    endforeach()
    set(${out_destination} ${_destination} PARENT_SCOPE)
endfunction()

gpi_install_qml_module(gpienumeratorplugin gpienumerator _gpi_plugin_dir)
gpi_install_qml_module(gpisimulatorplugin gpisimulator _gpi_sim_dir)

# Each module's folder carries the libraries it needs beyond Qt, found
# relative to itself, so that a copy of the import directory's folders into an
# application's bundle still loads: the port in GPIEnumerator/, which the
# plug-in and every GPI server library of a process share. No name link: the
# exported target names the file itself.
install(TARGETS gpiplatform EXPORT GPIEnumeratorTargets
        LIBRARY DESTINATION ${_gpi_plugin_dir} COMPONENT runtime NAMELINK_SKIP)
# The simulator is a library to link, in the library directory with its name
# link, in a package of its own: a production install carries no simulated
# hardware. Windows looks for a DLL's imports beside the host executable and
# on PATH, never beside the DLL that imports them (Qt loads plug-ins by their
# path alone): there the simulator's DLL goes to bin/, where a host's own DLLs
# go.
install(TARGETS gpisim EXPORT GPIEnumeratorTargets
        LIBRARY DESTINATION ${GPI_LIB_INSTALL_DIR} COMPONENT simruntime NAMELINK_COMPONENT dev
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT simruntime
        ARCHIVE DESTINATION ${GPI_LIB_INSTALL_DIR} COMPONENT dev)
if(NOT WIN32)
    # What ships binds its symbols at load time, its relocations read-only
    # after it, as Debian links its packages. (Not every target: the thread
    # sanitizer's preload library must load into programs without Qt.)
    foreach(_target gpiplatform gpisim gpienumeratorplugin gpisimulatorplugin)
        target_link_options(${_target} PRIVATE LINKER:-z,relro LINKER:-z,now)
    endforeach()
    gpi_install_rpath(gpienumeratorplugin ${_gpi_plugin_dir} ${_gpi_plugin_dir})
    # A bundle carries the simulator's library in GPISimulator/, beside the
    # plug-in: $ORIGIN there, the library directory in an install.
    gpi_install_rpath(gpisimulatorplugin ${_gpi_sim_dir}
        ${_gpi_sim_dir} ${GPI_LIB_INSTALL_DIR} ${_gpi_plugin_dir})
    # The port from the library directory, and from the bundle's GPISimulator/.
    gpi_install_rpath(gpisim ${GPI_LIB_INSTALL_DIR} ${_gpi_plugin_dir})
    set_property(TARGET gpisim APPEND PROPERTY INSTALL_RPATH "$ORIGIN/../GPIEnumerator")
endif()

# The simulator's control API and the port's declarations it uses, with the
# paths its includes name; the exported targets find them there.
target_include_directories(gpiplatform INTERFACE $<INSTALL_INTERFACE:${GPI_INCLUDE_INSTALL_DIR}>)
target_include_directories(gpisim PUBLIC $<INSTALL_INTERFACE:${GPI_INCLUDE_INSTALL_DIR}>)
install(FILES
        ${PROJECT_SOURCE_DIR}/sim/gpisimulator.h
        ${PROJECT_SOURCE_DIR}/sim/gpisimulatorregistration.h
        ${PROJECT_SOURCE_DIR}/sim/gpisimconfig.h
        ${PROJECT_SOURCE_DIR}/sim/gpisimglobal.h
        DESTINATION ${GPI_INCLUDE_INSTALL_DIR} COMPONENT dev)
install(FILES ${PROJECT_SOURCE_DIR}/src/platform/win32.h
        DESTINATION ${GPI_INCLUDE_INSTALL_DIR}/platform COMPONENT dev)
install(FILES ${PROJECT_SOURCE_DIR}/src/platform/port/api.h
              ${PROJECT_SOURCE_DIR}/src/platform/port/types.h
        DESTINATION ${GPI_INCLUDE_INSTALL_DIR}/platform/port COMPONENT dev)

# The package is named for the Qt major (find_package(GPIEnumeratorQt5)); its
# targets and variables are not, as Qt's versionless ones, so that a project's
# CMake reads the same for both majors.
install(EXPORT GPIEnumeratorTargets NAMESPACE GPIEnumerator::
        FILE ${GPI_PACKAGE_NAME}Targets.cmake
        DESTINATION ${GPI_CMAKE_INSTALL_DIR} COMPONENT dev)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/GPIEnumeratorConfig.cmake.in
    ${PROJECT_BINARY_DIR}/${GPI_PACKAGE_NAME}Config.cmake
    INSTALL_DESTINATION ${GPI_CMAKE_INSTALL_DIR}
    PATH_VARS GPI_QML_INSTALL_DIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/${GPI_PACKAGE_NAME}ConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/${GPI_PACKAGE_NAME}Config.cmake
              ${PROJECT_BINARY_DIR}/${GPI_PACKAGE_NAME}ConfigVersion.cmake
        DESTINATION ${GPI_CMAKE_INSTALL_DIR} COMPONENT dev)

# A project that builds this tree as a subproject sees what find_package
# would give it, under the same names.
if(NOT PROJECT_IS_TOP_LEVEL)
    add_library(GPIEnumerator::gpisim ALIAS gpisim)
    set(GPIEnumerator_QML_IMPORT_DIR ${GPI_QML_DIR} PARENT_SCOPE)
    set(GPIEnumerator_QT_MAJOR ${GPI_QT_MAJOR} PARENT_SCOPE)
endif()

if(PROJECT_IS_TOP_LEVEL)
    include(GpiPackage)
endif()
