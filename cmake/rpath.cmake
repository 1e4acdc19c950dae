# Installed programs and libraries find our libraries through an RPATH
# relative to themselves ($ORIGIN), so a tree installed under any prefix, or
# moved, runs without LD_LIBRARY_PATH. A library directory the loader
# searches anyway gets none; an absolute CMAKE_INSTALL_LIBDIR is used as it
# is, since it does not move with the prefix.
#
#   zelmicspi_program_rpath(<target>)   a program installed in the bindir
#   zelmicspi_library_rpath(<target>)   a library installed in the libdir
include(GNUInstallDirs)

set(ZELMICSPI_PROGRAM_RPATH "")
set(ZELMICSPI_LIBRARY_RPATH "")
if(NOT WIN32 AND NOT APPLE)
    if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
        set(zelmicspi_libdir_full "${CMAKE_INSTALL_LIBDIR}")
    else()
        set(zelmicspi_libdir_full "${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}")
    endif()
    if(NOT zelmicspi_libdir_full IN_LIST CMAKE_C_IMPLICIT_LINK_DIRECTORIES)
        if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
            set(ZELMICSPI_PROGRAM_RPATH "${CMAKE_INSTALL_LIBDIR}")
            set(ZELMICSPI_LIBRARY_RPATH "${CMAKE_INSTALL_LIBDIR}")
        else()
            # Paths relative to a stand-in prefix: only their difference counts.
            file(RELATIVE_PATH zelmicspi_bin_to_lib "/prefix/${CMAKE_INSTALL_BINDIR}"
                "/prefix/${CMAKE_INSTALL_LIBDIR}")
            set(ZELMICSPI_PROGRAM_RPATH "$ORIGIN/${zelmicspi_bin_to_lib}")
            set(ZELMICSPI_LIBRARY_RPATH "$ORIGIN")
        endif()
    endif()
endif()

function(zelmicspi_program_rpath target)
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "${ZELMICSPI_PROGRAM_RPATH}")
endfunction()

function(zelmicspi_library_rpath target)
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "${ZELMICSPI_LIBRARY_RPATH}")
endfunction()
