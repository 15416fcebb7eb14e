# SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
# SPDX-License-Identifier: BSD-3-Clause

# gpi_qml_module(TARGET QMLDIR DIR): puts a QML module's plug-in library and
# its qmldir in DIR, the library named as the qmldir's `plugin` line says and
# as Qt's loader looks for it: lib<name>.so elsewhere, <name>.dll on Windows.
# A debug build against a debug Qt is <name>d.dll there (Qt's convention), so
# that it never overwrites a release one; against a release Qt it keeps
# <name>.dll, the only name a release Qt 5.11 loads, and its metadata says
# release whatever its build type: Qt 5.11's loader on Windows refuses a
# plug-in that declares the other kind than its own Qt.
function(gpi_qml_module target qmldir dir)
    file(STRINGS ${qmldir} _plugin REGEX "^plugin ")
    string(REGEX REPLACE "^plugin +([^ ]+).*$" "\\1" _name "${_plugin}")
    if(NOT _name)
        message(FATAL_ERROR "${qmldir} names no plugin")
    endif()
    set_target_properties(${target} PROPERTIES
        OUTPUT_NAME ${_name}
        LIBRARY_OUTPUT_DIRECTORY ${dir})
    if(WIN32)
        set_target_properties(${target} PROPERTIES PREFIX "")
        get_target_property(_configs Qt${GPI_QT_MAJOR}::Core IMPORTED_CONFIGURATIONS)
        if("DEBUG" IN_LIST _configs)
            set_target_properties(${target} PROPERTIES DEBUG_POSTFIX d)
        else()
            target_compile_definitions(${target} PRIVATE $<$<CONFIG:Debug>:QT_NO_DEBUG>)
        endif()
    endif()
    configure_file(${qmldir} ${dir}/qmldir COPYONLY)
    # What an install of the module copies beside the library; a file made at
    # build time is added with gpi_qml_module_files().
    set_target_properties(${target} PROPERTIES
        GPI_QML_MODULE_DIR ${dir}
        GPI_QML_FILES ${dir}/qmldir)
endfunction()

# gpi_qml_module_files(TARGET FILE...): more files of TARGET's module to install.
function(gpi_qml_module_files target)
    set_property(TARGET ${target} APPEND PROPERTY GPI_QML_FILES ${ARGN})
endfunction()

set(GPI_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

# A cross build's type descriptions: the qml/ folder of a native build of the
# same sources, whose dumps it installs (none when empty).
set(GPI_TYPEINFO_DIR "" CACHE PATH "qml/ folder of a native build whose plugins.qmltypes a cross build installs")

# gpi_qt_tool(OUT NAME CACHE_VAR): the Qt tool NAME of the build's Qt major, as
# a path or generator expression: Qt 6's by its imported target, Qt 5's from
# qmake's directory, so that another major's tool on PATH is never taken.
# CACHE_VAR overrides it.
function(gpi_qt_tool out name cache_var)
    if(${cache_var})
        set(${out} ${${cache_var}} PARENT_SCOPE)
    elseif(TARGET Qt${GPI_QT_MAJOR}::${name})
        set(${out} $<TARGET_FILE:Qt${GPI_QT_MAJOR}::${name}> PARENT_SCOPE)
    else()
        get_target_property(_qmake Qt${GPI_QT_MAJOR}::qmake IMPORTED_LOCATION)
        get_filename_component(_qtbin "${_qmake}" DIRECTORY)
        find_program(${cache_var} ${name} PATHS ${_qtbin} NO_DEFAULT_PATH)
        if(NOT ${cache_var})
            message(FATAL_ERROR "${name} of Qt ${GPI_QT_MAJOR} not found beside ${_qmake} "
                                "(Debian: qtdeclarative5-dev-tools); set ${cache_var} to its path")
        endif()
        set(${out} ${${cache_var}} PARENT_SCOPE)
    endif()
endfunction()

# The runtimes a sanitized module needs preloaded into an unsanitized host
# process (the type dumper), as a ':'-separated list in OUT; empty without
# sanitizers. The address runtime comes first, as it must in the process.
function(gpi_sanitizer_preload out)
    string(TOUPPER "${CMAKE_BUILD_TYPE}" _config)
    set(_flags "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${_config}} ${CMAKE_MODULE_LINKER_FLAGS}")
    string(REGEX MATCHALL "-fsanitize=[^ ]+" _matches "${_flags}")
    set(_sanitizers "")
    foreach(_m IN LISTS _matches)
        string(REPLACE "-fsanitize=" "" _m "${_m}")
        string(REPLACE "," ";" _m "${_m}")
        list(APPEND _sanitizers ${_m})
    endforeach()
    set(_runtimes "")
    if(NOT _sanitizers)
        # Nothing to preload.
    elseif(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        if("address" IN_LIST _sanitizers)
            list(APPEND _runtimes libasan.so)
        endif()
        if("thread" IN_LIST _sanitizers)
            list(APPEND _runtimes libtsan.so)
        endif()
        if("undefined" IN_LIST _sanitizers)
            list(APPEND _runtimes libubsan.so)
        endif()
    elseif("address" IN_LIST _sanitizers)
        # Clang's address runtime carries the undefined-behaviour checks.
        list(APPEND _runtimes libclang_rt.asan-${CMAKE_SYSTEM_PROCESSOR}.so)
    elseif("thread" IN_LIST _sanitizers)
        list(APPEND _runtimes libclang_rt.tsan-${CMAKE_SYSTEM_PROCESSOR}.so)
    elseif("undefined" IN_LIST _sanitizers)
        list(APPEND _runtimes libclang_rt.ubsan_standalone-${CMAKE_SYSTEM_PROCESSOR}.so)
    endif()
    set(_preload "")
    foreach(_r IN LISTS _runtimes)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${_r}
                        OUTPUT_VARIABLE _path OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(NOT IS_ABSOLUTE "${_path}" OR NOT EXISTS "${_path}")
            message(FATAL_ERROR "Sanitizer runtime ${_r} not found for the type dump")
        endif()
        list(APPEND _preload ${_path})
    endforeach()
    string(REPLACE ";" ":" _preload "${_preload}")
    set(${out} "${_preload}" PARENT_SCOPE)
endfunction()

# gpi_qml_typeinfo(TARGET URI VERSION DIR [TYPES HEADER...] [FROM LIBRARY...]):
# the module's plugins.qmltypes for QML tooling, in DIR (whose qmldir names it
# as typeinfo). With Qt 6 it is generated at build time from the C++
# declarations: the TYPES headers give the QML names (QML_FOREIGN) of classes
# compiled in TARGET or in the FROM libraries. With Qt 5 it is dumped after each
# build of TARGET from the module just built; qmlplugindump instantiates every
# type, no GPI server is needed for that. Qt 6's dumper is deprecated and
# misleads Qt 6's qmllint.
function(gpi_qml_typeinfo target uri version dir)
    cmake_parse_arguments(PARSE_ARGV 4 arg "" "" "TYPES;FROM")
    if(GPI_QT_MAJOR GREATER_EQUAL 6)
        _gpi_qml_typeinfo_generated(${target} ${uri} ${version} ${dir} "${arg_TYPES}"
                                    "${arg_FROM}")
        gpi_qml_module_files(${target} ${dir}/plugins.qmltypes)
        return()
    endif()
    if(CMAKE_CROSSCOMPILING)
        # No dumper runs the cross-built module here; the description is the
        # same C++ declarations' on every platform, so a native build's dump
        # of the same sources serves, and Qt Creator finds it on Windows too.
        set(_native ${GPI_TYPEINFO_DIR}/${uri}/plugins.qmltypes)
        if(GPI_TYPEINFO_DIR AND EXISTS ${_native})
            configure_file(${_native} ${dir}/plugins.qmltypes COPYONLY)
            gpi_qml_module_files(${target} ${dir}/plugins.qmltypes)
        else()
            message(WARNING "Cross build: no ${uri}/plugins.qmltypes; GPI_TYPEINFO_DIR names the "
                            "qml/ folder of a native build of the same sources, whose dump it takes")
        endif()
        return()
    endif()
    gpi_qt_tool(_dumper qmlplugindump GPI_QMLPLUGINDUMP)
    gpi_sanitizer_preload(_preload)
    set(_dependencies ${CMAKE_CURRENT_BINARY_DIR}/${uri}-dependencies.json)
    file(WRITE ${_dependencies} "[]\n")
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND}
            -DDUMPER=${_dumper}
            -DURI=${uri}
            -DVERSION=${version}
            -DDEPENDENCIES=${_dependencies}
            -DQML_DIR=${GPI_QML_DIR}
            -DIMPORT_PATH=${GPI_QML_IMPORT_PATH}
            -DPLUGIN_PATH=${GPI_QT_PLUGIN_PATH}
            -DOUTPUT=${dir}/plugins.qmltypes
            -DPRELOAD=${_preload}
            -P ${GPI_CMAKE_DIR}/gpidumptypes.cmake
        COMMENT "Dumping ${uri}/plugins.qmltypes"
        VERBATIM)
    gpi_qml_module_files(${target} ${dir}/plugins.qmltypes)
endfunction()

function(_gpi_qml_typeinfo_generated target uri version dir types from)
    file(STRINGS ${dir}/qmldir _line REGEX "^classname ")
    string(REGEX REPLACE "^classname +([^ ]+).*$" "\\1" _classname "${_line}")
    if(NOT _classname)
        message(FATAL_ERROR "${dir}/qmldir has no classname line")
    endif()
    foreach(_library IN LISTS from)
        qt_extract_metatypes(${_library})
    endforeach()
    # The project sets the plug-in's run path itself; Qt would replace it.
    get_target_property(_rpath ${target} INSTALL_RPATH)
    # Only what feeds the type description: the qmldir stays the source's (the
    # generated one would make the plug-in optional and prefer resources), and
    # the plug-in keeps its own class, which registers the types.
    qt_add_qml_module(${target}
        URI ${uri}
        VERSION ${version}
        PLUGIN_TARGET ${target}
        CLASS_NAME ${_classname}
        NO_PLUGIN_OPTIONAL
        NO_GENERATE_PLUGIN_SOURCE
        NO_GENERATE_QMLDIR
        OUTPUT_DIRECTORY ${dir}
        TYPEINFO plugins.qmltypes
        SOURCES ${types})
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "${_rpath}")
    # The generated registration would register every type a second time,
    # under the fixed URI, whenever the module is imported: the description
    # is kept, the code is not compiled.
    string(TOLOWER "${target}_qmltyperegistrations.cpp" _registration)
    get_target_property(_binary_dir ${target} BINARY_DIR)
    get_target_property(_sources ${target} SOURCES)
    if(NOT "${_binary_dir}/${_registration}" IN_LIST _sources)
        message(FATAL_ERROR "${target}: Qt's generated type registration not found")
    endif()
    set_source_files_properties(${_binary_dir}/${_registration} TARGET_DIRECTORY ${target}
                                PROPERTIES HEADER_FILE_ONLY ON)
    # Nor does the module's URI go into the plug-in's metadata: the plug-in
    # serves whatever URI its qmldir gives.
    get_target_property(_moc_options ${target} AUTOMOC_MOC_OPTIONS)
    list(FILTER _moc_options EXCLUDE REGEX "^-Muri=")
    set_target_properties(${target} PROPERTIES AUTOMOC_MOC_OPTIONS "${_moc_options}")
endfunction()
