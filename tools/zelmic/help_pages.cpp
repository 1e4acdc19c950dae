/*
 * Builds one long help text from the CLI11 command tree: the program's own help, then a page for
 * each subcommand and, by recursion, for those nested in it. Usage and option lines come from the
 * formatter installed on each page, so they look as they do in that page's own help.
 */
#include "help_pages.h"

#include <CLI/CLI.hpp>

#include <sstream>

namespace zelmic::tool {

namespace {

class HelpFormatter : public CLI::Formatter {
public:
    std::string make_option_opts(const CLI::Option *opt) const override
    {
        std::ostringstream out;
        // A text set on the option replaces everything below, the default and the REQUIRED mark
        // included.
        if (!opt->get_option_text().empty())
            return " " + opt->get_option_text();
        // A type size of 0 means a flag, which takes no value and so gets nothing after its name.
        // An option of type INT with default 5 gets " INT=5".
        if (opt->get_type_size() != 0) {
            if (!opt->get_type_name().empty())
                out << " " << get_label(opt->get_type_name());
            if (!opt->get_default_str().empty())
                out << "=" << opt->get_default_str();
            // This maximum is CLI11's mark for "no limit". It is tested first so that an
            // open-ended option shows dots, not a count.
            if (opt->get_expected_max() == CLI::detail::expected_max_vector_size)
                out << " ...";
            else if (opt->get_expected_min() > 1)
                out << " x " << opt->get_expected();
            if (opt->get_required())
                out << " " << get_label("REQUIRED");
        }
        return out.str();
    }
};

bool is_help(const CLI::Option *option)
{
    // Called without arguments, get_name prefers the first long name, so an option declared as
    // "-h,--help" is matched too.
    const std::string name = option->get_name();
    return name == "--help" || name == "--help-all";
}

// "Usage: zelmic read [OPTIONS] code" -> "zelmic read [OPTIONS] code".
std::string usage_of(const CLI::App &page)
{
    // The base class has no make_usage, hence the cast; with another kind of formatter the bare
    // command path is returned.
    const CLI::Formatter *formatter = dynamic_cast<const CLI::Formatter *>(page.get_formatter().get());
    std::string path = page.get_name();
    for (const CLI::App *parent = page.get_parent(); parent != nullptr; parent = parent->get_parent())
        path = parent->get_name() + " " + path;
    std::string usage = formatter ? formatter->make_usage(&page, path) : path;
    const std::string label = "Usage: ";
    // Cut only where it stands first, so a usage line without the label stays whole.
    if (usage.compare(0, label.size(), label) == 0)
        usage.erase(0, label.size());
    while (!usage.empty() && usage.back() == '\n')
        usage.pop_back();
    return usage;
}

void add_page(const CLI::App &page, std::string &text)
{
    const CLI::Formatter *formatter = dynamic_cast<const CLI::Formatter *>(page.get_formatter().get());
    // The description apart from the options, or help2man runs them together.
    text += "\n" + usage_of(page) + ":\n  " + page.get_description() + "\n\n";
    if (formatter) {
        for (const CLI::Option *option : page.get_options([](const CLI::Option *o) { return o->get_positional(); }))
            text += formatter->make_option(option, true);
        for (const CLI::Option *option :
             page.get_options([](const CLI::Option *o) { return o->nonpositional() && !is_help(o); }))
            text += formatter->make_option(option, false);
    }
    // The filter that accepts everything matters: without a filter, CLI11 returns the subcommands
    // parsed from the command line, not those declared.
    for (const CLI::App *member : page.get_subcommands([](const CLI::App *) { return true; }))
        add_page(*member, text);
}

} // namespace

std::shared_ptr<CLI::FormatterBase> help_formatter() { return std::make_shared<HelpFormatter>(); }

std::string every_page(const CLI::App &app)
{
    std::string text = app.help();
    text += "\nEvery subcommand, with its arguments and its own options:\n";
    for (const CLI::App *page : app.get_subcommands([](const CLI::App *) { return true; }))
        add_page(*page, text);
    return text;
}

} // namespace zelmic::tool
