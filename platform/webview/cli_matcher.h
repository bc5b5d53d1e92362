// Matching a process's command line against a declared command line.
//
// The application declares its command line as data (`CliCommand`); `match_cli` parses the
// arguments against it and hands back everything as values: a parse failure as an error, a
// request for help or for the version as a top-level entry "help" (holding the help text) or
// "version" with occurrences 0 and no subcommand. It never prints and never ends the process.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace telvo::webview {

// One declared flag: a long option only ("--name"), no value, at most once.
struct CliFlag {
    std::string name;
    std::vector<std::string> conflicts_with;
};

struct CliCommand {
    std::string name;
    std::vector<CliFlag> flags;
    std::vector<CliCommand> subcommands;
};

struct CliArgMatch {
    std::string value;  // the help text for "help"; empty for flags
    unsigned occurrences = 0;
};

struct CliMatches {
    std::map<std::string, CliArgMatch> args;
    struct Subcommand;
    std::shared_ptr<Subcommand> subcommand;  // null when none matched
};

struct CliMatches::Subcommand {
    std::string name;
    CliMatches matches;
};

// `args` holds the arguments after the program name. `version` is reported by "--version" and
// "-V"; "--help", "-h" and a first argument "help" report the help text.
Result<CliMatches> match_cli(const CliCommand& declaration, const std::string& version,
                             const std::vector<std::string>& args);

}  // namespace telvo::webview
