# gpi_qml_module(TARGET QMLDIR DIR): puts a QML module's plug-in library and
# its qmldir in DIR, the library named as the qmldir's `plugin` line says and
# as Qt's loader looks for it: lib<name>.so elsewhere, <name>.dll on Windows,
# where a debug build's is <name>d.dll (Qt's convention, which its loader
# also tries), so that it never overwrites a release one.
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
        set_target_properties(${target} PROPERTIES PREFIX "" DEBUG_POSTFIX d)
    endif()
    configure_file(${qmldir} ${dir}/qmldir COPYONLY)
endfunction()
