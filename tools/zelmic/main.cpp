// zelmic: the command-line face of zelmicspi. See `zelmic --help`.
#include <exception>
#include <iostream>

#include "cli.h"
#include "errors.h"
#include "run.h"

// Parses first and acts after: help goes to stdout, a usage error to stderr with its own exit
// status, and only a checked invocation reaches run, whose result becomes the exit status.
int main(int argc, char **argv)
{
    using namespace zelmic::tool;
    try {
        ParseResult parsed = parse_command_line(argc, argv);
        switch (parsed.kind) {
        case ParseResult::Kind::help:
            // The flush makes a failed write show here, while the exit status can still report it.
            if (!(std::cout << parsed.text << std::flush)) {
                std::cerr << "zelmic: can't write the help to stdout\n";
                return exit_failure;
            }
            return exit_ok;
        case ParseResult::Kind::usage_error:
            std::cerr << "zelmic: " << parsed.text << '\n';
            return exit_usage;
        case ParseResult::Kind::run:
            break;
        }
        return run(parsed.invocation, std::cout, std::cerr);
    } catch (const std::exception &e) {
        std::cerr << "zelmic: unexpected failure: " << e.what() << '\n';
        return exit_failure;
    }
}
