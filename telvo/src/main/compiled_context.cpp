/*
 * Builds the command-line tree that the framework matches arguments against and the context that
 * main hands to the builder's run, with the generated icon and asset records wrapped in an
 * AssetTable.
 */
#include "telvo/src/main/compiled_context.h"

namespace telvo {

webview::CliCommand cli_declaration() {
    webview::CliCommand top;
    top.name = "telvo";
    webview::CliCommand query;
    query.name = "query";
    // Each flag maps to the flags it excludes: bios and bhu name each other, and all excludes
    // nothing.
    query.flags = {{"bios", {"bhu"}}, {"bhu", {"bios"}}, {"all", {}}};
    top.subcommands.push_back(std::move(query));
    return top;
}

webview::Context compiled_context() {
    webview::Context context;
    context.product_name = "Telvo";
    context.version = "0.3.3";
    context.description = "Telvo";
    context.identifier = "telvo-vanilla";
    context.default_icon = default_window_icon();
    context.cli = cli_declaration();
    context.assets = webview::AssetTable(embedded_assets());
    return context;
}

}  // namespace telvo
