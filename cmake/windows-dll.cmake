# zelmicspi_plain_dll(<target> <def file>)
#
# Turn a SHARED target into a DLL as Windows hosts expect one: named
# <target>.dll (no "lib"), exporting exactly the names in the .def file, with
# the @N of __stdcall names stripped, so GetProcAddress finds them by their
# plain names. A 64-bit build takes <name>-x64.def beside the given file: x64
# has one calling convention and no @N, and the Microsoft compiler encodes
# C++ names differently there. A MinGW DLL also gets
# common/mingw_runtime/runtime.cpp, so that the host can load and unload it
# without end.
#
# The linker's own import library would then name the plain symbols too, and
# a caller compiled against our headers, which asks for the decorated ones,
# would not link. So the import libraries are made from the .def instead, in
# both formats, beside each other: dlltool's lib<name>.dll.a for GCC, and
# llvm-dlltool's <name>.lib for the Microsoft linker (which rejects the GNU
# format for 32-bit x86). Both map the decorated symbols to the plain names.
#
# zelmicspi_msvc_import_library(<variable> <target>) names the .lib of such
# a DLL, as a generator expression.
find_program(ZELMICSPI_LLVM_DLLTOOL NAMES llvm-dlltool-14 llvm-dlltool HINTS /usr/lib/llvm-14/bin)
if(NOT ZELMICSPI_LLVM_DLLTOOL)
    message(FATAL_ERROR "llvm-dlltool not found: install Debian's llvm-14 (scripts/install-deps.sh --windows)")
endif()
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(ZELMICSPI_WINDOWS_ARCH x64)
    set(ZELMICSPI_LLVM_MACHINE i386:x86-64)
else()
    set(ZELMICSPI_WINDOWS_ARCH x86)
    set(ZELMICSPI_LLVM_MACHINE i386)
endif()

function(zelmicspi_msvc_import_library variable target)
    set(${variable} "$<TARGET_LINKER_FILE_DIR:${target}>/$<TARGET_FILE_BASE_NAME:${target}>.lib" PARENT_SCOPE)
endfunction()

function(zelmicspi_plain_dll target def_file)
    get_filename_component(def_file "${def_file}" ABSOLUTE)
    if(ZELMICSPI_WINDOWS_ARCH STREQUAL "x64")
        string(REGEX REPLACE "\\.def$" "-x64.def" def_file "${def_file}")
    endif()
    zelmicspi_msvc_import_library(msvc_import_library ${target})
    set_target_properties(${target} PROPERTIES PREFIX "" LINK_DEPENDS "${def_file}")
    target_sources(${target} PRIVATE "${def_file}")
    target_link_options(${target} PRIVATE -Wl,--kill-at -Wl,--no-undefined)
    # The MinGW runtime pieces that would leak on every load and unload are
    # replaced or released there; the 64-bit runtime has no frame registry,
    # and only the 32-bit one needs its calls wrapped.
    if(MINGW)
        target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/common/mingw_runtime/runtime.cpp)
        if(ZELMICSPI_WINDOWS_ARCH STREQUAL "x86")
            target_link_options(${target} PRIVATE -Wl,--wrap=pthread_once -Wl,--wrap=pthread_mutex_lock
                -Wl,--wrap=pthread_mutex_trylock -Wl,--wrap=__deregister_frame_info)
        endif()
    endif()
    # -k is llvm-dlltool's --kill-at: _ZELMICSPI_Close@4 imports ZELMICSPI_Close.
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_DLLTOOL} --kill-at --input-def "${def_file}"
            --dllname $<TARGET_FILE_NAME:${target}> --output-lib $<TARGET_LINKER_FILE:${target}>
        COMMAND ${ZELMICSPI_LLVM_DLLTOOL} -m ${ZELMICSPI_LLVM_MACHINE} -k -d "${def_file}"
            -D $<TARGET_FILE_NAME:${target}> -l ${msvc_import_library}
        VERBATIM)
endfunction()

# zelmicspi_dlls_beside(<target> <directory> <DLL target>...)
#
# A custom target, built by default, that copies the DLLs into <directory>:
# the program's own directory is the first place Windows looks for the DLLs
# a program loads.
function(zelmicspi_dlls_beside target directory)
    set(copies)
    foreach(library IN LISTS ARGN)
        add_custom_command(OUTPUT ${directory}/${library}.dll
            COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${library}> ${directory}/${library}.dll
            DEPENDS ${library} $<TARGET_FILE:${library}>
            VERBATIM)
        list(APPEND copies ${directory}/${library}.dll)
    endforeach()
    add_custom_target(${target} ALL DEPENDS ${copies})
endfunction()
