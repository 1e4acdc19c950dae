# The third-party packages of the cross build, included from the top-level
# list before the suites and the tool look for them.

# GoogleTest: there is no Windows build of it to find, so it is compiled from
# the sources Debian ships, with the cross compiler. A stub package file then
# lets the suites' find_package(GTest) find these targets as it would an
# installed GoogleTest.
if(ZELMICSPI_BUILD_TESTS AND NOT TARGET GTest::gtest)
    set(ZELMICSPI_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for the cross build")
    if(NOT EXISTS ${ZELMICSPI_GOOGLETEST_SOURCE}/CMakeLists.txt)
        message(FATAL_ERROR "GoogleTest sources not found in ${ZELMICSPI_GOOGLETEST_SOURCE}: "
            "install Debian's googletest package or set ZELMICSPI_GOOGLETEST_SOURCE")
    endif()
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(${ZELMICSPI_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    foreach(library gtest gtest_main)
        if(NOT TARGET GTest::${library})
            add_library(GTest::${library} ALIAS ${library})
        endif()
    endforeach()
    file(WRITE ${CMAKE_BINARY_DIR}/gtest-package/GTestConfig.cmake
        "# GoogleTest's targets come from the cross build of its sources (cmake/windows-packages.cmake).\n")
    set(GTest_DIR ${CMAKE_BINARY_DIR}/gtest-package CACHE PATH "" FORCE)
endif()

# The header-only packages the command-line tool uses. Their Debian package
# files name /usr/include, which must not reach the cross compiler: it holds
# glibc's headers. So the headers are linked into a directory of their own,
# and small package files, versioned as Debian's, point the targets there.
function(zelmicspi_header_only_package package target header_dir debian_dir)
    if(TARGET ${target})
        return()
    endif()
    if(NOT EXISTS ${header_dir} OR NOT EXISTS ${debian_dir}/${package}ConfigVersion.cmake)
        message(FATAL_ERROR "${package} not found (${header_dir}, ${debian_dir}): install its Debian package")
    endif()
    set(stage ${CMAKE_BINARY_DIR}/header-only)
    get_filename_component(name ${header_dir} NAME)
    file(MAKE_DIRECTORY ${stage}/include ${stage}/${package})
    file(CREATE_LINK ${header_dir} ${stage}/include/${name} SYMBOLIC)
    file(WRITE ${stage}/${package}/${package}Config.cmake
        "# ${package}'s headers alone, for the cross build (cmake/windows-packages.cmake).\n"
        "if(NOT TARGET ${target})\n"
        "    add_library(${target} INTERFACE IMPORTED)\n"
        "    set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${stage}/include)\n"
        "endif()\n")
    file(WRITE ${stage}/${package}/${package}ConfigVersion.cmake
        "include(${debian_dir}/${package}ConfigVersion.cmake)\n")
    set(${package}_DIR ${stage}/${package} CACHE PATH "" FORCE)
endfunction()
if(ZELMICSPI_BUILD_TOOLS)
    zelmicspi_header_only_package(CLI11 CLI11::CLI11 /usr/include/CLI /usr/share/cmake/CLI11)
    zelmicspi_header_only_package(nlohmann_json nlohmann_json::nlohmann_json
        /usr/include/nlohmann /usr/share/cmake/nlohmann_json)
endif()
