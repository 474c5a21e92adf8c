// `kestal schema [--json]`: the results schema, the columns of every result
// file (for the R and Python packages and the tests).
#include <cstdio>
#include <memory>
#include <string>

#include "cli/command.hpp"
#include "records/records.hpp"
#include "results/schema.hpp"

namespace kestal {

namespace {

// The schema as a text: per file its columns with type, missing rule and
// set, and their meaning.
std::string schema_text() {
  std::string s;
  for (const results::FileSchema& f : results::files()) {
    s.append(f.name).append(": ").append(f.meaning).append("\n");
    for (const results::Column& c : f.columns) {
      char buf[96];
      std::snprintf(buf, sizeof buf, "  %-20s %-8s %-6s %-10s ", std::string(c.name).c_str(),
                    std::string(results::type_name(c.type)).c_str(),
                    std::string(results::missing_name(c.missing)).c_str(),
                    std::string(results::set_name(c.set)).c_str());
      s.append(buf).append(c.meaning).append("\n");
    }
  }
  return s;
}

}  // namespace

CommandRun add_schema_command(CLI::App& app) {
  const auto json = std::make_shared<bool>(false);
  CLI::App* cmd =
      app.add_subcommand("schema", "Print the columns of every result file: name, type, missing rule, set");
  cmd->add_flag("--json", *json, "the machine-readable schema (what the R and Python packages read)");
  return [json](const Invocation&) {
    const std::string text = *json ? results::schema_json().dump(2) + "\n" : schema_text();
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) != 0) fail("cannot write the schema to standard output");
    return 0;
  };
}

}  // namespace kestal
