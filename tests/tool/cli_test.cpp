// The command line as the tool understands it, before anything is opened.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli.h"

using namespace zelmic::tool;

namespace {

// Taking the words by value gives the helper its own copy to extend, and leaves the caller's list
// as it was.
ParseResult parse(std::vector<std::string> words)
{
    // The insert has to come before the pointers are collected: it may move the strings, and any
    // c_str() taken earlier would then dangle. The name fills argv[0], where a program finds its
    // own name.
    words.insert(words.begin(), "zelmic");
    std::vector<const char *> argv;
    // These pointers borrow from words, which outlives the parse call. No null pointer ends the
    // array, so the count passed below is its only bound.
    for (const std::string &word : words)
        argv.push_back(word.c_str());
    return parse_command_line(static_cast<int>(argv.size()), argv.data());
}

// For command lines that should be accepted. ASSERT_EQ can't be used in a function that returns a
// value, so a wrong kind is reported with the parser's text and the caller's checks still run on
// the invocation that came back.
Invocation parsed(const std::vector<std::string> &words)
{
    ParseResult result = parse(words);
    EXPECT_EQ(result.kind, ParseResult::Kind::run) << result.text;
    return result.invocation;
}

TEST(CommandLine, ConnectionOptions)
{
    // With no connection option the link is USB with an empty device path. The time-out stays
    // unset rather than zero, so "not given" can be told from a number.
    Invocation none = parsed({"identify"});
    EXPECT_EQ(none.connection.link, Link::usb);
    EXPECT_EQ(none.connection.device, "");
    EXPECT_FALSE(none.connection.timeout_ms.has_value());

    // A bare --serial before the subcommand must not swallow its name.
    Invocation bare = parsed({"--serial", "identify"});
    EXPECT_EQ(bare.connection.link, Link::serial);
    EXPECT_EQ(bare.connection.device, "");
    EXPECT_EQ(bare.command.action, Action::identify);

    // The same option as above with a value: here the next word is a path and is taken as the
    // device.
    Invocation serial = parsed({"--serial", "/dev/ttyS9", "--baud", "9600", "--block-mode", "identify"});
    EXPECT_EQ(serial.connection.link, Link::serial);
    EXPECT_EQ(serial.connection.device, "/dev/ttyS9");
    EXPECT_EQ(serial.connection.baud, 9600u);
    EXPECT_TRUE(serial.connection.block_mode);

    // Options after the subcommand belong to the whole run.
    Invocation after = parsed({"no2", "get", "--usb", "/dev/ttyUSB7", "--timeout", "250", "--json", "--trace"});
    EXPECT_EQ(after.connection.link, Link::usb);
    EXPECT_EQ(after.connection.device, "/dev/ttyUSB7");
    EXPECT_EQ(after.connection.timeout_ms, 250u);
    EXPECT_TRUE(after.output.json);
    EXPECT_TRUE(after.output.trace);
    EXPECT_EQ(after.command.action, Action::no2_get);
}

// CLI11 converts the text a check let through, and would read "010" as 8.
TEST(CommandLine, NumbersMeanWhatTheCheckRead)
{
    // A leading zero is plain decimal, so "010" is 10; only the 0x prefix changes the base, so
    // "0x10" is 16.
    EXPECT_EQ(parsed({"--timeout", "010", "identify"}).connection.timeout_ms, 10u);
    EXPECT_EQ(parsed({"--timeout", "0x10", "identify"}).connection.timeout_ms, 16u);
    // 0x2580 is 2*4096 + 5*256 + 8*16 = 9600. The bare --serial leaves --baud to be read as an
    // option.
    EXPECT_EQ(parsed({"--serial", "--baud", "0x2580", "identify"}).connection.baud, 9600u);
    EXPECT_EQ(parsed({"boxes", "--capacity", "0x0A"}).command.capacity, 10u);
}

TEST(CommandLine, SubcommandArguments)
{
    // Bytes may be split over words in any of these forms: 1 + 2 + 3 + 1 bytes make the 7 a record
    // needs.
    Invocation set = parsed({"o2ref", "set", "01", "0203", "04:05:06", "07"});
    EXPECT_EQ(set.command.action, Action::o2ref_set);
    EXPECT_EQ(set.command.bytes, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7}));

    Invocation write = parsed({"write", "9478"});
    EXPECT_EQ(write.command.action, Action::write);
    // The code was given in decimal: 9478 = 2*4096 + 5*256 + 6, which is 0x2506. A write without
    // data bytes is accepted.
    EXPECT_EQ(write.command.code, 0x2506);
    EXPECT_TRUE(write.command.bytes.empty());

    Invocation rw = parsed({"read-write", "0x3000", "AA", "--write", "--size", "12"});
    EXPECT_EQ(rw.command.code, 0x3000);
    EXPECT_TRUE(rw.command.write_flag);
    EXPECT_EQ(rw.command.size, 12u);
    EXPECT_EQ(rw.command.bytes, std::vector<std::uint8_t>{0xAA});

    // The default size depends on the subcommand: read-write makes no room for a reply unless
    // asked, while read makes room for 256 bytes.
    EXPECT_EQ(parsed({"read-write", "1"}).command.size, 0u);
    EXPECT_EQ(parsed({"read", "1"}).command.size, 256u);
    EXPECT_EQ(parsed({"boxes"}).command.capacity, 16u);
    // An explicit 0 is kept and not mistaken for an option left out, which would give 16.
    EXPECT_EQ(parsed({"boxes", "--capacity", "0"}).command.capacity, 0u);
}

TEST(CommandLine, BadInputIsAUsageErrorNamingTheProblem)
{
    // Each message is only a part of the expected text, so the wording around it can change
    // without breaking the case.
    const struct {
        std::vector<std::string> words;
        const char *message;
    } cases[] = {
        {{}, "a subcommand is needed"},
        {{"frob"}, "unknown subcommand 'frob'"},
        {{"identify", "extra"}, "unexpected argument 'extra'"},
        {{"--frob", "identify"}, "unknown option '--frob'"},
        {{"no2"}, "no2 needs get or set"},
        {{"no2", "set", "01", "02"}, "a record is 7 bytes, got 2"},
        {{"no2", "set", "01 02 03 04 05 06 07 08"}, "a record is 7 bytes, got 8"},
        {{"o2ref", "set", "01 02 03 04 05 06 0z"}, "bad hex character 'z'"},
        {{"write", "0x2506", "123"}, "odd number of hex digits in '123'"},
        {{"read", "0x10000"}, "out of range"},
        {{"call", "seven"}, "bad command code 'seven'"},
        {{"read"}, "code is required"},
        {{"raw"}, "bytes is required"},
        {{"raw", ","}, "raw needs at least one request byte"},
        {{"--block-mode", "identify"}, "--block-mode requires --serial"},
        {{"--usb", "/dev/a", "--serial", "/dev/b", "identify"}, "excludes"},
        {{"--usb", "", "identify"}, "empty device path"},
        {{"identify", "--usb"}, "--usb needs a value"},
        {{"--timeout", "0", "identify"}, "--timeout"},
        {{"read", "1", "--size", "70000"}, "--size"},
    };
    for (const auto &c : cases) {
        ParseResult result = parse(c.words);
        EXPECT_EQ(result.kind, ParseResult::Kind::usage_error) << c.message;
        EXPECT_NE(result.text.find(c.message), std::string::npos) << result.text;
        // The message must stay on one line, with no trailing newline either.
        EXPECT_EQ(result.text.find('\n'), std::string::npos) << result.text;
    }
}

// A message names the word it could not take, and stays a message however
// long the word was.
TEST(CommandLine, AWordEchoedInAMessageIsCut)
{
    // The letter is also a hex digit and the length is even, so as data the word is well formed:
    // "no2 set" has to refuse it for another reason than its digits, and "write" gets a final z to
    // make it bad.
    const std::string word(100000, 'a');
    const std::vector<std::vector<std::string>> cases = {
        {word},
        {"identify", word},
        {"--" + word, "identify"},
        {"--timeout", word, "identify"},
        {"--baud", word, "identify"},
        {"--json=" + word, "identify"}, // the parser's own message
        {"read", word},
        {"write", "1", word + "z"},
        {"no2", "set", word},
        {"help", word},
    };
    for (const auto &words : cases) {
        ParseResult result = parse(words);
        EXPECT_EQ(result.kind, ParseResult::Kind::usage_error);
        // The bound leaves room for the wording but not for the word. The check after it wants the
        // start of the word followed by dots, so dropping the word altogether fails too. The
        // failure output is cut for the same reason.
        EXPECT_LT(result.text.size(), 400u) << result.text.substr(0, 400);
        EXPECT_NE(result.text.find("aaa..."), std::string::npos) << result.text.substr(0, 400);
    }
}

TEST(CommandLine, HelpForEverySubcommand)
{
    // The empty path stands for the main page. A new subcommand is covered only once its path is
    // added here.
    const std::vector<std::vector<std::string>> paths = {
        {}, {"demo"}, {"identify"}, {"box-serial"}, {"no2"}, {"no2", "get"}, {"no2", "set"}, {"o2ref"},
        {"o2ref", "get"}, {"o2ref", "set"}, {"boxes"}, {"read"}, {"write"}, {"read-write"}, {"call"}, {"raw"},
        {"trace"}, {"ports"},
    };
    for (const std::vector<std::string> &path : paths) {
        std::string usage = "Usage: zelmic";
        for (const std::string &word : path)
            usage += " " + word;
        std::vector<std::string> asked = path;
        asked.push_back("--help");
        ParseResult result = parse(asked);
        EXPECT_EQ(result.kind, ParseResult::Kind::help) << usage;
        EXPECT_NE(result.text.find(usage), std::string::npos) << result.text;
        // Each page names every option that applies on it.
        if (!path.empty()) {
            // The options are matched as one string, so a new one, or a change of order, has to be
            // made here as well.
            EXPECT_NE(result.text.find("(--usb, --serial, --baud, --block-mode, --timeout, --json, --log, --trace, --dump)"),
                      std::string::npos)
                << result.text;
        }

        // "help no2 get" must give the very text of "no2 get --help"; for the empty path, "help"
        // alone matches "--help".
        std::vector<std::string> help_first = {"help"};
        help_first.insert(help_first.end(), path.begin(), path.end());
        ParseResult same = parse(help_first);
        EXPECT_EQ(same.kind, ParseResult::Kind::help) << usage;
        EXPECT_EQ(same.text, result.text);
    }
    const std::string main_page = parse({"--help"}).text;
    EXPECT_NE(main_page.find("Exit status"), std::string::npos);
    EXPECT_NE(main_page.find("3  no reply arrived in time"), std::string::npos) << main_page;
    EXPECT_NE(main_page.find("10 s in block mode"), std::string::npos) << main_page;

    // The first word is a real subcommand and the second is not: the message repeats the whole
    // path asked for. Here the full text is compared, not a part.
    ParseResult unknown = parse({"help", "no2", "frob"});
    EXPECT_EQ(unknown.kind, ParseResult::Kind::usage_error);
    EXPECT_EQ(unknown.text, "help: no subcommand 'no2 frob' (see zelmic --help)");
}

} // namespace
