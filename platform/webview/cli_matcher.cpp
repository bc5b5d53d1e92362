#include "platform/webview/cli_matcher.h"

#include <CLI/CLI.hpp>

#include <algorithm>

namespace telvo::webview {
namespace {

struct Declared {
    CLI::App* app;
    const CliCommand* command;
    std::vector<std::pair<std::string, CLI::Option*>> options;
    std::vector<std::unique_ptr<Declared>> children;
};

std::unique_ptr<Declared> declare(CLI::App* app, const CliCommand& command) {
    auto d = std::make_unique<Declared>();
    d->app = app;
    d->command = &command;
    for (const CliFlag& flag : command.flags) {
        CLI::Option* opt = app->add_flag("--" + flag.name);
        // A flag takes no value ("--all=1" fails) and may be given at most once.
        opt->disable_flag_override();
        opt->multi_option_policy(CLI::MultiOptionPolicy::Throw);
        d->options.emplace_back(flag.name, opt);
    }
    for (const CliFlag& flag : command.flags) {
        for (const std::string& other : flag.conflicts_with) {
            auto self = std::find_if(d->options.begin(), d->options.end(),
                                     [&](const auto& o) { return o.first == flag.name; });
            auto peer = std::find_if(d->options.begin(), d->options.end(),
                                     [&](const auto& o) { return o.first == other; });
            if (self != d->options.end() && peer != d->options.end()) {
                self->second->excludes(peer->second);
            }
        }
    }
    for (const CliCommand& sub : command.subcommands) {
        CLI::App* child = app->add_subcommand(sub.name);
        child->set_help_flag("--help,-h");
        d->children.push_back(declare(child, sub));
    }
    return d;
}

CliMatches collect(const Declared& d) {
    CliMatches m;
    for (const auto& [name, opt] : d.options) {
        m.args[name] = CliArgMatch{{}, static_cast<unsigned>(opt->count())};
    }
    for (const auto& child : d.children) {
        if (child->app->parsed()) {
            m.subcommand = std::make_shared<CliMatches::Subcommand>();
            m.subcommand->name = child->command->name;
            m.subcommand->matches = collect(*child);
            break;
        }
    }
    return m;
}

// The first subcommand that the line names more than once, which CLI11 accepts and merges
// ("query query --all", "query --all query"); empty when there is none.
std::string named_twice(const Declared& d) {
    for (const auto& child : d.children) {
        if (child->app->count() > 1) return child->command->name;
        if (std::string deeper = named_twice(*child); !deeper.empty()) return deeper;
    }
    return {};
}

CliMatches report(std::string name, std::string value) {
    CliMatches m;
    m.args[std::move(name)] = CliArgMatch{std::move(value), 0};
    return m;
}

}  // namespace

Result<CliMatches> match_cli(const CliCommand& declaration, const std::string& version,
                             const std::vector<std::string>& args) {
    try {
        CLI::App app(std::string{}, declaration.name);
        app.set_help_flag("--help,-h");
        app.set_version_flag("--version,-V", version);
        std::unique_ptr<Declared> declared = declare(&app, declaration);
        if (!args.empty() && args.front() == "help") return report("help", app.help());
        // Every declared argument is a flag, and a flag takes no value, not even "true" or an
        // empty one ("--all=true", "--all="), which CLI11 would take as the flag itself.
        // Nor is there a positional argument for a "--" to set apart: CLI11 would skip it
        // ("-- query --all", "query --all --") and take the line as declared.
        for (const std::string& arg : args) {
            if (arg == "--") return Error{"The argument -- is not declared"};
            if (arg.starts_with("--") && arg.find('=') != std::string::npos) {
                return Error{"The flag " + arg.substr(0, arg.find('=')) + " takes no value"};
            }
        }
        // CLI11 takes the arguments in reverse order.
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        app.parse(reversed);
        if (const std::string twice = named_twice(*declared); !twice.empty()) {
            return Error{"The subcommand " + twice + " is given more than once"};
        }
        return collect(*declared);
    } catch (const CLI::CallForHelp&) {
        CLI::App app(std::string{}, declaration.name);
        app.set_help_flag("--help,-h");
        std::unique_ptr<Declared> declared = declare(&app, declaration);
        return report("help", app.help());
    } catch (const CLI::CallForAllHelp&) {
        return report("help", std::string{});
    } catch (const CLI::CallForVersion&) {
        return report("version", version);
    } catch (const CLI::Error& e) {
        return Error{e.what()};
    } catch (const std::exception& e) {
        return Error{e.what()};
    }
}

}  // namespace telvo::webview
