#include "cli/cli.hpp"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/command.hpp"
#include "driver/convergence.hpp"
#include "driver/run_texts.hpp"
#include "records/records.hpp"
#include "tidy/interval_kind.hpp"

namespace kestal {

std::string version_text() {
  std::string v = std::string("kestal ") + KESTAL_VERSION;
  const std::string commit = KESTAL_GIT_COMMIT;
  if (!commit.empty()) v += " (commit " + commit + ")";
  return v;
}

namespace {

// The subcommands, in the order --help lists them: a new one is one line
// here and one file that defines its add_NAME_command (cli/command.hpp).
struct CommandEntry {
  const char* name;
  AddCommand add;
};
const CommandEntry kCommands[] = {
    {"run", add_run_command},  // also `kestal` alone (the options of the app itself)
    {"plot", add_plot_command},
    {"palette", add_palette_command},
    {"import", add_import_command},
    {"start", add_start_command},
    {"summary", add_summary_command},
    {"compare", add_compare_command},
    {"report", add_report_command},
    {"bootstrap", add_bootstrap_command},
    {"probabilities", add_probabilities_command},
    {"schema", add_schema_command},
};

// The names an option answers to ("-q", "--quiet"), or a positional's ("DIR").
std::vector<std::string> option_names(const CLI::Option& o) {
  std::vector<std::string> names;
  for (const std::string& s : o.get_snames()) names.push_back("-" + s);
  for (const std::string& l : o.get_lnames()) names.push_back("--" + l);
  return names;
}

// A command's positional arguments and options (without --help).
nlohmann::ordered_json command_contract(const CLI::App& cmd) {
  nlohmann::ordered_json arguments = nlohmann::ordered_json::array();
  nlohmann::ordered_json options = nlohmann::ordered_json::array();
  for (const CLI::Option* o : cmd.get_options()) {
    if (o == cmd.get_help_ptr() || o == cmd.get_help_all_ptr() || o == cmd.get_version_ptr()) continue;
    if (o->get_snames().empty() && o->get_lnames().empty()) {
      arguments.push_back(o->get_name(true));
    } else {
      for (const std::string& n : option_names(*o)) options.push_back(n);
    }
  }
  nlohmann::ordered_json j;
  j["arguments"] = arguments;
  j["options"] = options;
  return j;
}

}  // namespace

std::string version_json(const CLI::App& app) {
  nlohmann::ordered_json j;
  j["program"] = "kestal";
  j["version"] = KESTAL_VERSION;
  const std::string commit = KESTAL_GIT_COMMIT;
  j["commit"] = commit.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(commit);
  j["options"] = command_contract(app)["options"];  // `kestal` alone: an estimation in the current directory
  nlohmann::ordered_json commands = nlohmann::ordered_json::object();
  for (const CommandEntry& c : kCommands) commands[c.name] = command_contract(*app.get_subcommand(c.name));
  j["commands"] = commands;
  nlohmann::ordered_json features;
  features["converge"] = {{"default_tolerance", kDefaultTolerance}};
  nlohmann::ordered_json methods = nlohmann::ordered_json::array();
  for (const char* m : kAccelerationMethods) methods.push_back(m);
  features["accelerate"] = {{"methods", methods}, {"default", kDefaultAcceleration}};
  nlohmann::ordered_json kinds = nlohmann::ordered_json::array();
  for (const IntervalKind k : kIntervalKinds) kinds.push_back(std::string(interval_kind_name(k)));
  features["interval_kinds"] = {{"kinds", kinds},
                                {"default", std::string(interval_kind_name(kDefaultInterval))}};
  features["probabilities"] = app.get_subcommand("probabilities") != nullptr;
  // run.json of a run that stopped carries "message", what the run said.
  features["run_json_message"] = true;
  j["features"] = features;
  return j.dump(2) + "\n";
}

int run_command(const CommandRun& run, const Invocation& line) {
  try {
    return run(line);
  } catch (const Stop& s) {
    Files none;  // a command's own files are its to end; the run ends its own before this
    return finish_stopped(s, none);
  }
}

int cli_main(int argc, char** argv, const Environment& env) {
  CLI::App app{
      "Estimates a dynamic spatial model of legislative roll-call voting by maximum likelihood.\n"
      "Without a command, runs the estimation in the current directory (as `kestal run`).",
      "kestal"};
  app.set_version_flag("--version", version_text());
  app.require_subcommand(0, 1);
  app.footer(
      "Exit status: 0 success, 1 the estimation stopped (a mismatch of the vote files or a\n"
      "failed legislator estimation), 2 bad input, a file that cannot be written, or usage.\n");

  std::vector<CommandRun> runs;
  for (const CommandEntry& c : kCommands) runs.push_back(c.add(app));

  const Invocation line{std::vector<std::string>(argv, argv + argc), env};
  // `kestal --version --json`: the contract the wrappers read.
  if (argc == 3 && ((line.args[1] == "--version" && line.args[2] == "--json") ||
                    (line.args[1] == "--json" && line.args[2] == "--version"))) {
    const std::string text = version_json(app);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 2;
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << "kestal: " << e.what() << "\n\n" << app.help();
    return 2;
  }

  // The command chosen, or the estimation when none is.
  std::size_t chosen = 0;
  for (std::size_t i = 0; i < runs.size(); ++i)
    if (app.got_subcommand(kCommands[i].name)) chosen = i;
  return run_command(runs[chosen], line);
}

}  // namespace kestal
