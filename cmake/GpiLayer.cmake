# SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
# SPDX-License-Identifier: BSD-3-Clause

# gpi_layer(TARGET FOLDER): gives TARGET the include root of src/FOLDER alone,
# <build>/include/FOLDER holding one link FOLDER -> src/FOLDER, so that
# "FOLDER/x.h" is found only by the targets that link this layer and an
# include across the layers fails to compile. A static layer is linked into
# the plug-in module or the simulator, which export only their entry points:
# its symbols are hidden.
function(gpi_layer target folder)
    set(_root ${PROJECT_BINARY_DIR}/include/${folder})
    file(MAKE_DIRECTORY ${_root})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${_root}/${folder} SYMBOLIC)
    get_target_property(_type ${target} TYPE)
    if(_type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} INTERFACE $<BUILD_INTERFACE:${_root}>)
    elseif(_type MATCHES "^(MODULE_LIBRARY|EXECUTABLE)$")
        target_include_directories(${target} PRIVATE ${_root})
    else()
        target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${_root}>)
    endif()
    if(_type STREQUAL "STATIC_LIBRARY")
        set_target_properties(${target} PROPERTIES
            CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    endif()
endfunction()
