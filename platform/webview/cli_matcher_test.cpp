/*
 * Runs match_cli against one declared command line, a top-level "telvo" with a single "query"
 * subcommand, and checks accepted lines, rejected lines and the help and version reports. outcome
 * flattens each result into one comparable string, so a table of lines can be checked in one loop.
 */
#include "platform/webview/cli_matcher.h"

#include <gtest/gtest.h>

#include <sstream>

namespace telvo::webview {
namespace {

CliCommand declaration() {
    CliCommand top;
    top.name = "telvo";
    CliCommand query;
    query.name = "query";
    // bios and bhu each name the other as a conflict, so giving both fails in either order; all
    // conflicts with nothing.
    query.flags = {{"bios", {"bhu"}}, {"bhu", {"bios"}}, {"all", {}}};
    top.subcommands.push_back(query);
    return top;
}

std::vector<std::string> split(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    // Splits on whitespace, so an empty line gives no arguments at all.
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// How a command line came out: "error", "help", "version", "none" (no subcommand) or the
// subcommand's name with each flag's occurrences, e.g. "query bios=1 bhu=0 all=1".
std::string outcome(const std::string& line) {
    Result<CliMatches> m = match_cli(declaration(), "0.3.3", split(line));
    if (!m) return "error";
    if (m->args.count("help")) return "help";
    if (m->args.count("version")) return "version";
    if (!m->subcommand) return "none";
    const auto& sub = m->subcommand->matches.args;
    std::ostringstream out;
    out << m->subcommand->name;
    for (const char* flag : {"bios", "bhu", "all"}) {
        // 99 stands for a flag missing from the matches, keeping it distinct from a flag given
        // zero times.
        out << ' ' << flag << '=' << (sub.count(flag) ? sub.at(flag).occurrences : 99u);
    }
    return out.str();
}

// The rejected lines cover conflicts, repeated flags, undeclared short forms, any "=" value
// including an empty one, a subcommand named twice, extra positionals, flags given at the top
// level, wrong case and "--" in any position; "query --help" still reports help.
TEST(MatchCli, DeclaredLinesAndFailures) {
    const struct {
        const char* line;
        const char* expected;
    } cases[] = {
        {"", "none"},
        {"query", "query bios=0 bhu=0 all=0"},
        {"query --bios", "query bios=1 bhu=0 all=0"},
        {"query --bhu", "query bios=0 bhu=1 all=0"},
        {"query --all", "query bios=0 bhu=0 all=1"},
        {"query --bios --all", "query bios=1 bhu=0 all=1"},
        {"query --all --bhu", "query bios=0 bhu=1 all=1"},
        {"query --bios --bhu", "error"},
        {"query --bhu --bios", "error"},
        {"query --all --all", "error"},
        {"query --bios --bios", "error"},
        {"query -a", "error"},
        {"query -b", "error"},
        {"query --verbose", "error"},
        {"query --all=1", "error"},
        {"query --all=false", "error"},
        {"query --all=true", "error"},
        {"query --all=", "error"},
        {"query --bhu=", "error"},
        {"query --bios=true --all", "error"},
        {"query query --all", "error"},
        {"query --all query", "error"},
        {"query --bios query --all", "error"},
        {"query extra", "error"},
        {"--bios", "error"},
        {"--all", "error"},
        {"other", "error"},
        {"query --ALL", "error"},
        {"--", "error"},
        {"-- query --all", "error"},
        {"query -- --all", "error"},
        {"query --all --", "error"},
        {"query --all -- --", "error"},
        {"--help", "help"},
        {"-h", "help"},
        {"help", "help"},
        {"query --help", "help"},
        {"--version", "version"},
        {"-V", "version"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(outcome(c.line), c.expected) << '"' << c.line << '"';
    }
}

TEST(MatchCli, HelpAndVersionCarryTheirTexts) {
    Result<CliMatches> help = match_cli(declaration(), "0.3.3", {"--help"});
    ASSERT_TRUE(help);
    // Help comes back as a top-level entry with occurrences 0 and the help text, which names the
    // subcommand; no subcommand is matched.
    EXPECT_EQ(help->args.at("help").occurrences, 0u);
    EXPECT_NE(help->args.at("help").value.find("query"), std::string::npos);
    EXPECT_FALSE(help->subcommand);
    Result<CliMatches> version = match_cli(declaration(), "0.3.3", {"--version"});
    ASSERT_TRUE(version);
    EXPECT_EQ(version->args.at("version").value, "0.3.3");
}

TEST(MatchCli, ParseFailureIsAnErrorWithText) {
    Result<CliMatches> m = match_cli(declaration(), "0.3.3", {"query", "--bios", "--bhu"});
    ASSERT_FALSE(m);
    EXPECT_FALSE(m.error().message.empty());
}

}  // namespace
}  // namespace telvo::webview
