/**
 * @file zelmicspi_version.h
 * @brief zelmicspi's version. The build checks it against project(VERSION)
 * in CMakeLists.txt: a new version changes both.
 * Include zelmicspi.h, which includes this file.
 */
#ifndef ZELMICSPI_VERSION_H
#define ZELMICSPI_VERSION_H

#define ZELMICSPI_VERSION_MAJOR 1      /**< incompatible changes */
#define ZELMICSPI_VERSION_MINOR 0      /**< compatible additions */
#define ZELMICSPI_VERSION_PATCH 0      /**< fixes */
#define ZELMICSPI_VERSION_STRING "1.0.0" /**< "MAJOR.MINOR.PATCH" */

#endif /* ZELMICSPI_VERSION_H */
