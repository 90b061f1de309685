// kelvo-cli completion bash|zsh: the completion scripts of the two shells,
// made from the command line's own definition (its commands, their options
// and the names it gives their values), the field list and the board table,
// so that they never fall behind any of them. The build makes both and the
// package installs them where bash-completion and zsh look.
#pragma once

#include <CLI/CLI.hpp>
#include <array>
#include <string>
#include <string_view>

namespace kelvo::cli {

inline constexpr std::array<std::string_view, 2> CompletionShells = {"bash", "zsh"};

// The scripts for app, a kelvo-cli with every command defined.
std::string bash_completion(const CLI::App& app);
std::string zsh_completion(const CLI::App& app);

// Prints the script of shell (one of CompletionShells) on standard output;
// the exit status.
int run_completion(const CLI::App& app, const std::string& shell);

}  // namespace kelvo::cli
