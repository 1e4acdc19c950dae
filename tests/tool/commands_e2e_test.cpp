// Each family of subcommands against the built-in simulator, and against a
// zelmic-sim process whose state outlives a single run of the tool.
#include "e2e.h"

namespace tooltest {
namespace {

TEST_F(Zelmic, IdentifyForPeopleAndForScripts)
{
    Outcome people = zelmic({"identify"});
    expect_success(people);
    EXPECT_TRUE(has_line(people.out, "ident          0x1234 (4660)")) << people.out;
    EXPECT_TRUE(has_line(people.out, "serial number  1000")) << people.out;
    // The simulator is announced where it does not spoil the results.
    EXPECT_NE(people.err.find("built-in simulator (USB framing)"), std::string::npos) << people.err;

    Outcome script = zelmic({"identify", "--json"});
    expect_success(script);
    nlohmann::json document = json_of(script);
    EXPECT_EQ(document, nlohmann::json({{"ident", 0x1234}, {"serial_number", 1000}}));
}

TEST_F(Zelmic, TypedSettingsOfTheBuiltInSimulator)
{
    Outcome outcome = zelmic({"box-serial", "--json"});
    expect_success(outcome);
    EXPECT_EQ(json_of(outcome)["box_serial"], "4D 3C 2B 1A");

    outcome = zelmic({"o2ref", "get", "--json"});
    expect_success(outcome);
    EXPECT_EQ(json_of(outcome)["o2_reference"], "A0 B1 C2 D3 E4 F5 06");

    outcome = zelmic({"boxes", "--json"});
    expect_success(outcome);
    nlohmann::json boxes = json_of(outcome);
    EXPECT_EQ(boxes["box_count"], 3);
    EXPECT_EQ(boxes["boxes"], nlohmann::json::array({0x0111, 0x0222, 0x0333}));

    // Fewer entries than the instrument has: only those that fit, and a note.
    outcome = zelmic({"boxes", "--capacity", "1"});
    expect_success(outcome);
    EXPECT_TRUE(has_line(outcome.out, "box count      3 (room for 1; see --capacity)")) << outcome.out;
    EXPECT_TRUE(has_line(outcome.out, "boxes          0x0111")) << outcome.out;
}

TEST_F(Zelmic, SetThenGetShowsTheNewValue)
{
    SimProcess sim({});
    const std::vector<std::string> device = {"--usb", sim.path()};
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), device.begin(), device.end());
        args.push_back("--json");
        Outcome outcome = zelmic(args);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        return json_of(outcome);
    };

    EXPECT_EQ(run({"no2", "get"})["no2_addition"], "10 21 32 43 54 65 76");
    EXPECT_EQ(run({"no2", "set", "01:02:03:04:05:06:07"})["no2_addition_written"], "01 02 03 04 05 06 07");
    EXPECT_EQ(run({"no2", "get"})["no2_addition"], "01 02 03 04 05 06 07");

    EXPECT_EQ(run({"o2ref", "set", "0x0A0B0C0D0E0F10"})["o2_reference_written"], "0A 0B 0C 0D 0E 0F 10");
    EXPECT_EQ(run({"o2ref", "get"})["o2_reference"], "0A 0B 0C 0D 0E 0F 10");
    // The two records are kept apart.
    EXPECT_EQ(run({"no2", "get"})["no2_addition"], "01 02 03 04 05 06 07");
}

TEST_F(Zelmic, GenericCallsByCommandCode)
{
    SimProcess sim({});
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"--usb", sim.path(), "--json"});
        Outcome outcome = zelmic(args);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        return json_of(outcome);
    };

    nlohmann::json written = run({"write", "0x3000", "AA", "BB", "CC"});
    EXPECT_EQ(written["command"], "0x3000");
    EXPECT_EQ(written["written"], "AA BB CC");

    // 12288 is 0x3000.
    nlohmann::json read = run({"read", "12288"});
    EXPECT_EQ(read["received"], 3);
    EXPECT_EQ(read["data"], "AA BB CC");
    // A smaller capacity cuts the reply and still succeeds.
    EXPECT_EQ(run({"read", "0x3000", "--size", "2"})["data"], "AA BB");

    // Read-write with the flag is a write answered by a status word...
    nlohmann::json status = run({"read-write", "0x3001", "11 22", "--write"});
    EXPECT_EQ(status["write_flag"], true);
    EXPECT_EQ(status["status"], 0);
    // ...and without it, with room for a reply, a read.
    nlohmann::json data = run({"read-write", "0x3001", "--size", "8"});
    EXPECT_EQ(data["received"], 2);
    EXPECT_EQ(data["data"], "11 22");

    // The simulator's method sums the payload.
    EXPECT_EQ(run({"call", "0x4000", "01 02 03"})["result"], 6);
    EXPECT_EQ(run({"call", "0x4000", "FF FF FF FF"})["result"], 0x3FC);

    // Names of typed commands work as codes.
    EXPECT_EQ(run({"read", "quenvo_no2_addition"})["data"], "10 21 32 43 54 65 76");
}

TEST_F(Zelmic, RawExchangeSendsTheBytesAsTheyAre)
{
    // raw does not identify: the request is the ident request itself.
    Outcome outcome = zelmic({"raw", "42", "--size", "6", "--json", "--trace"});
    expect_success(outcome);
    nlohmann::json document = json_of(outcome);
    EXPECT_EQ(document["request"], "42");
    EXPECT_EQ(document["reply"], "00 00 00 00 34 12");
    EXPECT_FALSE(document.contains("ident"));
    EXPECT_EQ(document["trace"][0], ">>> 42");

    // A reply longer than the room given is cut, and the exchange succeeds.
    outcome = zelmic({"raw", "40", "--size", "4", "--json"});
    expect_success(outcome);
    EXPECT_EQ(json_of(outcome)["reply"], "00 00 00 00");
}

TEST_F(Zelmic, DemoOnAFreshMachine)
{
    Outcome people = zelmic({"demo"});
    expect_success(people);
    // The write is seen to take effect: a changed value, read back, then
    // the one found written again.
    for (const char *line :
         {"ident                  0x1234 (4660)", "box serial             4D 3C 2B 1A",
          "NO2 addition           10 21 32 43 54 65 76", "O2 reference           A0 B1 C2 D3 E4 F5 06",
          "NO2 addition written   10 21 32 43 54 65 77", "NO2 addition read      10 21 32 43 54 65 77 (as written)",
          "NO2 addition restored  10 21 32 43 54 65 76", "boxes                  0x0111 0x0222 0x0333", "trace:",
          "  III SET QUENVO_NO2_ADDITION", "  >>> 21 32 43 54 65 77", "  <<< 10 21 32 43 54 65 77",
          "  >>> 21 32 43 54 65 76", "  III GET QUENVO_LIST_BOX"})
        EXPECT_TRUE(has_line(people.out, line)) << line << "\n" << people.out;

    Outcome script = zelmic({"demo", "--json"});
    expect_success(script);
    nlohmann::json document = json_of(script);
    EXPECT_NE(document["no2_addition_written"], document["no2_addition"]);
    EXPECT_EQ(document["no2_addition_read_back"], document["no2_addition_written"]);
    EXPECT_EQ(document["no2_addition_restored"], document["no2_addition"]);
    EXPECT_EQ(document["box_count"], 3);
    EXPECT_TRUE(document["trace"].is_array());
}

TEST_F(Zelmic, DumpShowsRepliesAsHexdumpDoes)
{
    Outcome outcome = zelmic({"read", "QUENVO_NO2_ADDITION", "--dump"});
    expect_success(outcome);
    EXPECT_TRUE(has_line(outcome.out, "data:")) << outcome.out;
    EXPECT_TRUE(has_line(outcome.out, "00000000  10 21 32 43 54 65 76                              |.!2CTev|"))
        << outcome.out;
    EXPECT_TRUE(has_line(outcome.out, "00000007")) << outcome.out;
}

TEST_F(Zelmic, PortsNeedsNoInstrument)
{
    // What it finds depends on the machine (the listing itself is tested
    // in-process): here, that it runs alone and answers in its form.
    Outcome outcome = zelmic({"ports", "--json"});
    expect_success(outcome);
    EXPECT_TRUE(json_of(outcome)["ports"].is_array()) << outcome.out;
    EXPECT_EQ(outcome.err, "");
}

} // namespace
} // namespace tooltest
