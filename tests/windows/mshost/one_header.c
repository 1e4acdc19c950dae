/* One public header, named by ZELMICSPI_HEADER, alone in a translation unit:
 * it must compile by itself in Microsoft mode, as C (/TC) and as C++ (/TP). */
#include ZELMICSPI_HEADER
