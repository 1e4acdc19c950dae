#include <cstring>

#include "batch.h"
#include "cli.h"
#include "errors.h"
#include "subcommands.h"

namespace zelmic::tool {

namespace {

// The words of a line, up to a # that starts a word outside quotes (a
// comment, as in a shell); comment_at is where it starts, or the line's
// length.
std::vector<std::string> words_of(const std::string &line, bool &unclosed, std::size_t &comment_at)
{
    std::vector<std::string> words;
    std::string word;
    bool in_word = false;
    char quote = '\0';
    comment_at = line.size();
    for (std::size_t at = 0; at < line.size(); ++at) {
        const char c = line[at];
        if (quote == '\0' && !in_word && c == '#') {
            comment_at = at;
            break;
        }
        if (quote != '\0') {
            if (c == quote)
                quote = '\0';
            else
                word.push_back(c);
        } else if (c == '"' || c == '\'') {
            quote = c;
            in_word = true;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            if (in_word)
                words.push_back(word);
            word.clear();
            in_word = false;
        } else {
            word.push_back(c);
            in_word = true;
        }
    }
    if (in_word)
        words.push_back(word);
    unclosed = quote != '\0';
    return words;
}

// What a batch line may not do: the connection is the batch's, and a line
// that runs alone or repeats would not be one exchange on it.
std::string refusal(const Invocation &line)
{
    const ConnectionOptions plain;
    const ConnectionOptions &asked = line.connection;
    if (asked.link != plain.link || !asked.device.empty() || asked.baud != plain.baud ||
        asked.block_mode != plain.block_mode || asked.timeout_ms || asked.find || asked.reconnect)
        return "connection options belong on the batch's command line, not on its lines";
    if (line.output.json || line.output.log || line.output.trace || line.output.dump)
        return "output options belong on the batch's command line, not on its lines";
    const Subcommand &subcommand = subcommand_of(line.command.action);
    if (!subcommand.run)
        return std::string(subcommand.path) + " can't run in a batch";
    if (line.command.interval_ms)
        return "a batch line takes one reading (no --interval or --count)";
    return "";
}

// The lines of a batch file without their line ends, none held beyond
// max_batch_line_bytes.
class BatchLines {
public:
    explicit BatchLines(InputFile &in) : in_(in), chunk_(max_batch_line_bytes) {}

    // false at the end of the file. Throws UsageError (after where) for a
    // line too long, InputError from the file.
    bool next(std::string &line, const std::string &where)
    {
        line.clear();
        bool started = false;
        for (;;) {
            if (start_ == end_) {
                start_ = 0;
                end_ = ended_ ? 0 : in_.read(chunk_.data(), chunk_.size());
                ended_ = end_ == 0;
                if (ended_)
                    return started; // the last line may lack its line end
            }
            const char *from = chunk_.data() + start_;
            const auto *line_end = static_cast<const char *>(std::memchr(from, '\n', end_ - start_));
            const std::size_t piece = line_end ? static_cast<std::size_t>(line_end - from) : end_ - start_;
            if (line.size() + piece > max_batch_line_bytes)
                throw UsageError(where + "the line is longer than " + std::to_string(max_batch_line_bytes) +
                                 " bytes (is this a batch file?)");
            line.append(from, piece);
            started = true;
            start_ += piece;
            if (line_end) {
                ++start_;
                return true;
            }
        }
    }

private:
    InputFile &in_;
    std::vector<char> chunk_;
    std::size_t start_ = 0;
    std::size_t end_ = 0;
    bool ended_ = false;
};

} // namespace

std::vector<BatchLine> read_batch(InputFile &in)
{
    std::vector<BatchLine> lines;
    BatchLines batch(in);
    std::string text;
    for (std::size_t number = 1;; ++number) {
        const std::string where = in.name() + ":" + std::to_string(number) + ": ";
        if (!batch.next(text, where))
            break;
        if (text.find('\0') != std::string::npos)
            throw UsageError(where + "the line holds a NUL byte");
        bool unclosed = false;
        std::size_t comment_at = 0;
        std::vector<std::string> words = words_of(text, unclosed, comment_at);
        if (unclosed)
            throw UsageError(where + "a quote is not closed");
        if (words.empty())
            continue;
        text.erase(comment_at);
        words.insert(words.begin(), "zelmic");
        std::vector<const char *> argv;
        for (const std::string &word : words)
            argv.push_back(word.c_str());
        const ParseResult parsed = parse_command_line(static_cast<int>(argv.size()), argv.data());
        if (parsed.kind == ParseResult::Kind::help)
            throw UsageError(where + "help is not a subcommand to run");
        if (parsed.kind == ParseResult::Kind::usage_error)
            throw UsageError(where + parsed.text);
        if (const std::string problem = refusal(parsed.invocation); !problem.empty())
            throw UsageError(where + problem);
        while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
            text.pop_back();
        lines.push_back({number, text, parsed.invocation.command});
    }
    return lines;
}

} // namespace zelmic::tool
