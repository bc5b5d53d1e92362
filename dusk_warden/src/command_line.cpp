/*
 * Parses the command line with CLI11 into a get or set request and runs it. Declaration owns the
 * parser, its subcommands and the bound values. run_dusk_warden handles help, version and every
 * usage error before any display is touched; only then does run_args enumerate monitors and either
 * print JSON or apply a rate. All usage errors go through usage_error, which prints the usage line
 * of the reached subcommand and returns kExitUsage.
 */
#include "dusk_warden/src/command_line.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dusk_warden/src/apply_refresh_rate.h"
#include "dusk_warden/src/monitor_report.h"
#include "dusk_warden/src/pc_display.h"

namespace telvo {

namespace {

// Only plain decimal digits: the parser's own integer reading would also take hexadecimal,
// octal and signs.
std::optional<uint32_t> parse_u32(const std::string& text) {
    // Empty text or any non-digit is refused before from_chars, so "+1", "-1", "0x10" and "" all
    // fail.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    uint32_t value = 0;
    // from_chars reports out of range above 4294967295, so "4294967296" fails here even though it
    // is all digits.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// A CLI11 validator: an empty string accepts the text, and any other string becomes the error
// message.
const CLI::Validator kUnsigned32(
    [](std::string& text) {
        return parse_u32(text) ? std::string{}
                               : "'" + text + "' is not an unsigned 32-bit decimal number";
    },
    "", "u32");

// The subcommand pointers point into `app`, which owns them. The plain fields receive the parsed
// values when parse succeeds.
struct Declaration {
    CLI::App app{"List displays with their refresh rates, or set one",
                 std::string(kDuskWardenName)};
    CLI::App* get = nullptr;
    CLI::App* set = nullptr;
    CLI::App* help = nullptr;
    bool json = false;
    std::string monitor;
    std::string refresh_rate;
    bool toggle = false;
    std::vector<std::string> help_topics;

    Declaration() {
        app.set_version_flag("-V,--version",
                             std::string(kDuskWardenName) + " " + std::string(kDuskWardenVersion),
                             "Print version");
        app.set_help_flag("-h,--help", "Print help");
        // Exactly one subcommand is required, so a bare "--json" or an unknown word is a parse
        // error.
        app.require_subcommand(1);
        get = app.add_subcommand("get", "Get display information");
        // Flags are plain switches: at most once, and never with a value (see flag_value below).
        get->add_flag("--json", json)->multi_option_policy(CLI::MultiOptionPolicy::Throw);
        set = app.add_subcommand("set", "Set target refresh rate");
        set->add_option("--monitor", monitor, "Target monitor")
            ->required()
            ->option_text("<MONITOR> REQUIRED")
            ->check(kUnsigned32);
        set->add_option("--refresh-rate", refresh_rate, "Target refresh rate")
            ->required()
            ->option_text("<REFRESH_RATE> REQUIRED")
            ->check(kUnsigned32);
        set->add_flag("--toggle-dynamic-refresh-rate", toggle, "Toggle dynamic refresh rate")
            ->multi_option_policy(CLI::MultiOptionPolicy::Throw);
        help = app.add_subcommand("help", "Print this message or the help of the given subcommand");
        help->add_option("COMMAND", help_topics, "The subcommand whose help to print");
    }

    std::string help_text(const CLI::App* which) const {
        std::string name = std::string(kDuskWardenName);
        // Help for a subcommand is titled "dusk_warden get" and so on; the top level uses the bare
        // name.
        if (which != &app) name += " " + which->get_name();
        return app.get_formatter()->make_help(which, name, CLI::AppFormatMode::Normal);
    }

    // The usage line of the subcommand the command line reached.
    std::string usage() const {
        const std::string name(kDuskWardenName);
        // Get, set and help are tried in turn; if none was reached, the top-level usage is shown.
        if (get->parsed()) return "Usage: " + name + " get [--json]";
        if (set->parsed())
            return "Usage: " + name +
                   " set --monitor <MONITOR> --refresh-rate <REFRESH_RATE> "
                   "[--toggle-dynamic-refresh-rate]";
        if (help->parsed()) return "Usage: " + name + " help [COMMAND]";
        return "Usage: " + name + " [OPTIONS] <COMMAND>";
    }

    int usage_error(const std::string& message, std::ostream& err) const {
        err << "error: " << message << "\n\n"
            << usage() << "\n\nFor more information, try '--help'.\n";
        return kExitUsage;
    }
};

// The parser takes "--flag=false" as turning a flag off and "--flag=true" as setting it; a
// switch takes no value, so such an argument is refused. Returns the offending argument's
// flag and value, if any, from the arguments before a "--".
std::optional<std::pair<std::string_view, std::string_view>> flag_value(int argc,
                                                                        const char* const* argv) {
    // Arguments after "--" are never checked. For example, "--json=false" matches "--json" with
    // '=' at position 6 and yields ("--json", "false"), while "--jsonx" matches nothing.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") break;
        for (std::string_view flag : {"--json", "--toggle-dynamic-refresh-rate"}) {
            if (arg.size() > flag.size() && arg.starts_with(flag) && arg[flag.size()] == '=')
                return std::pair{flag, arg.substr(flag.size() + 1)};
        }
    }
    return std::nullopt;
}

int run_args(const Args& args, DisplayBackend backend, std::ostream& out, std::ostream& err) {
    // Enumeration comes before either request, so both get and set exit with kExitFailure when the
    // manager cannot be created.
    Result<PcDisplay> pc = enumerate_monitors(backend.factory);
    if (!pc) {
        err << kDuskWardenName << ": cannot create the display manager: " << pc.error().message
            << '\n';
        return kExitFailure;
    }
    if (const auto* get = std::get_if<GetArgs>(&args)) {
        // A plain get has still enumerated the displays; it just prints nothing.
        if (!get->json) return 0;
        if (Status s = print_monitors_json(*pc, out); !s) {
            err << kDuskWardenName << ": " << s.error().message << '\n';
            return kExitFailure;
        }
        return 0;
    }
    // Args holds only get or set, so anything that is not GetArgs is SetArgs.
    const auto& set = std::get<SetArgs>(args);
    // Set always ends with 0, because apply_refresh_rate reports no outcome, not even for
    // out-of-range indices.
    apply_refresh_rate(*pc, backend.config, set.monitor, set.refresh_rate,
                       set.toggle_dynamic_refresh_rate);
    return 0;
}

}  // namespace

int run_dusk_warden(int argc, const char* const* argv, DisplayBackend backend, std::ostream& out,
                    std::ostream& err) {
    Declaration decl;
    // With no arguments, help goes to err with code 2, unlike "--help", which goes to out with 0.
    if (argc <= 1) {
        err << decl.help_text(&decl.app);
        return kExitUsage;
    }
    try {
        decl.app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out << decl.app.help();
        return 0;
    } catch (const CLI::CallForAllHelp&) {
        out << decl.app.help("", CLI::AppFormatMode::All);
        return 0;
    } catch (const CLI::CallForVersion& e) {
        out << e.what() << '\n';
        return 0;
    } catch (const CLI::ParseError& e) {
        return decl.usage_error(e.what(), err);
    }
    // This runs only after a successful parse and before any display call, so a value CLI11
    // accepted for a switch is still refused with code 2.
    if (const auto given = flag_value(argc, argv)) {
        return decl.usage_error("unexpected value '" + std::string(given->second) + "' for '" +
                                    std::string(given->first) + "' found; no more were expected",
                                err);
    }

    if (decl.help->parsed()) {
        const CLI::App* which = &decl.app;
        // The help subcommand takes at most one topic; "help get more" reports "more" as an
        // unknown subcommand of "get".
        if (decl.help_topics.size() > 1)
            return decl.usage_error("unrecognized subcommand '" + decl.help_topics[1] + "' of '" +
                                        decl.help_topics[0] + "'",
                                    err);
        if (!decl.help_topics.empty()) {
            const std::string& topic = decl.help_topics.front();
            if (topic == "get")
                which = decl.get;
            else if (topic == "set")
                which = decl.set;
            else if (topic == "help")
                which = decl.help;
            else
                return decl.usage_error("unrecognized subcommand '" + topic + "'", err);
        }
        out << decl.help_text(which);
        return 0;
    }
    if (decl.get->parsed()) return run_args(GetArgs{decl.json}, backend, out, err);
    // Only set is left here. Both options are required and were validated by kUnsigned32, so each
    // parse_u32 call has a value.
    SetArgs set{*parse_u32(decl.monitor), *parse_u32(decl.refresh_rate), decl.toggle};
    return run_args(set, backend, out, err);
}

}  // namespace telvo
