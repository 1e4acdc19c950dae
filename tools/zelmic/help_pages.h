// How the help pages read: the options' notes, and the page of every
// subcommand at once, which the manual page is made from.
#pragma once

#include <memory>
#include <string>

namespace CLI {
class App;
class FormatterBase;
}

namespace zelmic::tool {

// CLI11's layout without its raw "Excludes:" and "Needs:" notes: the
// options' own words say which go together.
std::shared_ptr<CLI::FormatterBase> help_formatter();

// zelmic --help-all: the main page, then each subcommand's usage,
// description, arguments and options, in the table's order (help2man makes
// a subsection of each).
std::string every_page(const CLI::App &app);

} // namespace zelmic::tool
