// Prints the tool's subcommand table, one path a line ("identify",
// "no2 get"), for the completion test to hold the completion against.
#include "subcommands.h"

#include <cstdio>

int main()
{
    for (const auto &subcommand : zelmic::tool::subcommands())
        std::printf("%s\n", subcommand.path);
    return 0;
}
