# One version everywhere: the header's macros, zelmicspi.pc, the libraries'
# SONAMEs, the tool's --version, the DLL's version resource and the Python
# package (its version, and the major version its library lookup asks for)
# and NEWS.md must all say the project's version; and the home page is the
# project's wherever it is written. Run as
#
#   cmake -DVERSION=x.y.z -DHEADERS="zelmicspi.h|zelmicspi_version.h"
#         [-DPC=zelmicspi.pc] [-DLIBRARIES="lib1.so|..."] [-DTOOL=zelmic]
#         [-DRC=zelmicspi.rc] [-DPYTHON=python/] [-DNEWS=NEWS.md]
#         [-DHOMEPAGE=URL [-DDEBIAN=debian/]] -P check_version.cmake
#
# Each fact is read from the file that ships, so a number written by hand in
# one of them shows up here when the project's version moves on.
cmake_minimum_required(VERSION 3.20)

set(failures "")
macro(expect what actual expected)
    if(NOT "${actual}" STREQUAL "${expected}")
        string(APPEND failures "\n  ${what}: '${actual}', expected '${expected}'")
    endif()
endmacro()

string(REPLACE "|" ";" HEADERS "${HEADERS}")
string(REPLACE "|" ";" LIBRARIES "${LIBRARIES}")
string(REPLACE "." ";" parts "${VERSION}")
list(GET parts 0 major)
list(GET parts 1 minor)
list(GET parts 2 patch)

# The header's macros, wherever among the headers they stand.
set(text "")
foreach(header IN LISTS HEADERS)
    file(READ "${header}" header_text)
    string(APPEND text "${header_text}\n")
endforeach()
foreach(field MAJOR MINOR PATCH)
    string(REGEX MATCHALL "#define ZELMICSPI_VERSION_${field} +[0-9]+" found "${text}")
    list(LENGTH found count)
    expect("definitions of ZELMICSPI_VERSION_${field}" "${count}" 1)
    string(REGEX REPLACE ".* " "" value "${found}")
    string(TOLOWER ${field} name)
    expect("ZELMICSPI_VERSION_${field}" "${value}" "${${name}}")
endforeach()
string(REGEX MATCH "#define ZELMICSPI_VERSION_STRING \"([^\"]*)\"" found "${text}")
expect("ZELMICSPI_VERSION_STRING" "${CMAKE_MATCH_1}" "${VERSION}")

if(PC)
    file(STRINGS "${PC}" line REGEX "^Version:")
    expect("zelmicspi.pc" "${line}" "Version: ${VERSION}")
endif()

foreach(library IN LISTS LIBRARIES)
    execute_process(COMMAND readelf -d "${library}" OUTPUT_VARIABLE dynamic COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCH "Library soname: \\[([^]]*)\\]" found "${dynamic}")
    set(soname "${CMAKE_MATCH_1}")
    get_filename_component(name "${library}" NAME)
    string(REGEX REPLACE "\\.so.*" "" name "${name}")
    expect("SONAME of ${name}" "${soname}" "${name}.so.${major}")
endforeach()

if(TOOL)
    execute_process(COMMAND "${TOOL}" --version OUTPUT_VARIABLE said OUTPUT_STRIP_TRAILING_WHITESPACE
        COMMAND_ERROR_IS_FATAL ANY)
    expect("zelmic --version" "${said}" "zelmic ${VERSION}")
endif()

if(RC)
    file(READ "${RC}" rc)
    string(REGEX MATCH "FILEVERSION ([0-9,]+)" found "${rc}")
    expect("FILEVERSION" "${CMAKE_MATCH_1}" "${major},${minor},${patch},0")
    string(REGEX MATCH "PRODUCTVERSION ([0-9,]+)" found "${rc}")
    expect("PRODUCTVERSION" "${CMAKE_MATCH_1}" "${major},${minor},${patch},0")
    string(REGEX MATCHALL "\"(File|Product)Version\", \"[^\"\\\\]*" found "${rc}")
    foreach(entry IN LISTS found)
        string(REGEX REPLACE ".*\"" "" value "${entry}")
        expect("${entry}" "${value}" "${VERSION}")
    endforeach()
endif()

if(PYTHON)
    file(STRINGS "${PYTHON}/pyproject.toml" line REGEX "^version *=")
    expect("pyproject.toml" "${line}" "version = \"${VERSION}\"")
    file(STRINGS "${PYTHON}/src/zelmicspi/__init__.py" line REGEX "^__version__ *=")
    expect("zelmicspi.__version__" "${line}" "__version__ = \"${VERSION}\"")
    file(STRINGS "${PYTHON}/src/zelmicspi/_library.py" line REGEX "^ABI_MAJOR *=")
    expect("zelmicspi ABI_MAJOR" "${line}" "ABI_MAJOR = ${major}")
endif()

# The news's newest heading is the version being made, and the Debian
# changelog is made from it.
if(NEWS)
    file(STRINGS "${NEWS}" line REGEX "^## " LIMIT_COUNT 1)
    string(REGEX REPLACE "^## ([^ ]*).*" "\\1" value "${line}")
    expect("NEWS.md's first heading" "${value}" "${VERSION}")
endif()

# The home page, written once for each kind of metadata that carries it.
if(HOMEPAGE)
    if(PYTHON)
        file(STRINGS "${PYTHON}/pyproject.toml" line REGEX "^Homepage *=")
        expect("pyproject.toml's Homepage" "${line}" "Homepage = \"${HOMEPAGE}\"")
    endif()
    if(DEBIAN)
        file(STRINGS "${DEBIAN}/control" line REGEX "^Homepage:")
        expect("debian/control's Homepage" "${line}" "Homepage: ${HOMEPAGE}")
    endif()
endif()

if(failures)
    message(FATAL_ERROR "the version drifted from ${VERSION}:${failures}")
endif()
message(STATUS "every version says ${VERSION}")
