/*
 * Opens with plain fopen, which gets the path's bytes unchanged.
 */
#include "input_file.h"

namespace zelmic::tool {

std::FILE *open_for_reading(const std::string &path) { return std::fopen(path.c_str(), "rb"); }

} // namespace zelmic::tool
