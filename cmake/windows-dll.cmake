# zelmicspi_plain_dll(<target> <def file>)
#
# Turn a SHARED target into a DLL as Windows hosts expect one: named
# <target>.dll (no "lib"), exporting exactly the names in the .def file, with
# the @N of __stdcall names stripped, so GetProcAddress finds them by their
# plain names. A MinGW DLL also gets src/platform/win32/runtime.cpp, so that
# the host can load and unload it without end.
#
# The linker's own import library would then name the plain symbols too, and
# a caller compiled against our headers, which asks for the decorated ones,
# would not link. dlltool makes the import library from the .def instead:
# decorated symbols that import plain names.
function(zelmicspi_plain_dll target def_file)
    get_filename_component(def_file "${def_file}" ABSOLUTE)
    set_target_properties(${target} PROPERTIES PREFIX "" LINK_DEPENDS "${def_file}")
    target_sources(${target} PRIVATE "${def_file}")
    target_link_options(${target} PRIVATE -Wl,--kill-at -Wl,--no-undefined)
    # The MinGW runtime pieces that would leak on every load and unload are
    # replaced or released there.
    if(MINGW)
        target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/platform/win32/runtime.cpp)
        target_link_options(${target} PRIVATE -Wl,--wrap=pthread_once -Wl,--wrap=pthread_mutex_lock
            -Wl,--wrap=pthread_mutex_trylock -Wl,--wrap=__deregister_frame_info)
    endif()
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_DLLTOOL} --kill-at --input-def "${def_file}"
            --dllname $<TARGET_FILE_NAME:${target}> --output-lib $<TARGET_LINKER_FILE:${target}>
        VERBATIM)
endfunction()
