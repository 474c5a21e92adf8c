#include "driver/run_record.hpp"

#include <ctime>
#include <nlohmann/json.hpp>

#include "records/atomic_output.hpp"
#include "records/records.hpp"

namespace kestal {

std::string run_record_json(const RunRecord& r) {
  nlohmann::ordered_json j;
  j["program"] = "kestal";
  j["version"] = r.version;
  j["commit"] = r.commit.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(r.commit);
  j["command"] = r.command;
  j["directory"] = r.directory;
  j["threads"] = r.threads;
  const int passes = r.last_pass >= r.first_pass ? r.last_pass - r.first_pass + 1 : 0;
  j["control"] = {{"first_congress", r.first_congress},
                  {"last_congress", r.last_congress},
                  {"dimensions", r.dimensions},
                  {"degree", r.degree},
                  {"passes", passes},
                  {"first_pass", r.first_pass},
                  {"last_pass", r.last_pass}};
  j["started"] = r.started;
  j["ended"] = r.ended.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(r.ended);
  j["passes_run"] = r.passes_run;
  j["converge_tolerance"] =
      r.converge_tolerance ? nlohmann::ordered_json(*r.converge_tolerance) : nlohmann::ordered_json(nullptr);
  j["verdict_tolerance"] = r.verdict_tolerance;
  j["converged"] = r.converged ? nlohmann::ordered_json(*r.converged) : nlohmann::ordered_json(nullptr);
  j["still_moving"] = r.still_moving;
  j["accelerate"] =
      r.acceleration.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(r.acceleration);
  j["extrapolations"] = r.extrapolations;
  j["extra_evaluations"] = r.extra_evaluations;
  // Only when given, so that a run without it records what it always did.
  if (!r.columns.empty()) j["columns"] = r.columns;
  j["status"] = r.status;
  j["exit_status"] = r.exit_status ? nlohmann::ordered_json(*r.exit_status) : nlohmann::ordered_json(nullptr);
  if (!r.message.empty()) j["message"] = r.message;
  // Invalid UTF-8 in an argument or a path is replaced, never an exception.
  return j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

void write_run_record(const std::filesystem::path& dir, const RunRecord& r) {
  const bool here = dir.empty() || dir == ".";
  AtomicOutput out(here ? std::filesystem::path("run.json") : dir / "run.json");
  out.write(run_record_json(r));
  if (out.commit() != 0) fail(out.error() + " (the previous file is left as it was)");
}

std::string utc_now() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

}  // namespace kestal
