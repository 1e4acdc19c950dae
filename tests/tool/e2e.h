// The built zelmic, run as a user or a script runs it, each test with a
// temporary directory of its own (TMPDIR), so that trace files of tests
// running side by side never meet.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "process.h"

namespace tooltest {

class Zelmic : public ::testing::Test {
protected:
    Outcome zelmic(const std::vector<std::string> &args) const { return run_program(ZELMIC_PROGRAM, args, tmp_.path()); }

    // The whole of stdout as one JSON object.
    static nlohmann::json json_of(const Outcome &outcome)
    {
        nlohmann::json document = nlohmann::json::parse(outcome.out, nullptr, false);
        EXPECT_TRUE(document.is_object()) << "stdout is not one JSON object:\n" << outcome.out << outcome.err;
        return document.is_object() ? document : nlohmann::json::object();
    }

    static std::vector<std::string> lines_of(const std::string &text)
    {
        std::vector<std::string> lines;
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }

    // Each line parsed as JSON (a line that isn't comes back discarded).
    static std::vector<nlohmann::json> objects_of(const std::vector<std::string> &lines)
    {
        std::vector<nlohmann::json> objects;
        for (const std::string &line : lines)
            objects.push_back(nlohmann::json::parse(line, nullptr, false));
        return objects;
    }

    static bool has_line(const std::string &text, const std::string &line)
    {
        for (const std::string &candidate : lines_of(text)) {
            if (candidate == line)
                return true;
        }
        return false;
    }

    // A failed run: the status, and a last stderr line that names the problem.
    static void expect_failure(const Outcome &outcome, int status, const std::string &message)
    {
        EXPECT_EQ(outcome.status, status) << outcome.out << outcome.err;
        std::vector<std::string> lines = lines_of(outcome.err);
        ASSERT_FALSE(lines.empty()) << "nothing on stderr";
        EXPECT_EQ(lines.back().rfind("zelmic: ", 0), 0u) << lines.back();
        EXPECT_NE(lines.back().find(message), std::string::npos) << outcome.err;
    }

    static void expect_success(const Outcome &outcome) { ASSERT_EQ(outcome.status, 0) << outcome.out << outcome.err; }

    const TempDir &tmp() const { return tmp_; }

private:
    TempDir tmp_;
};

} // namespace tooltest
