// One replicate: the drawn input in a work directory of its own, its
// estimation through run_program, and what the merge needs, kept in
// DIR/bootstrap/replicate-K (renamed into place at the end, so a replicate
// killed on the way leaves nothing the merge would take for whole).
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "bootstrap/bootstrap.hpp"
#include "bootstrap/replicate_file.hpp"
#include "codec/codec.hpp"
#include "driver/driver.hpp"
#include "driver/run_texts.hpp"
#include "records/atomic_output.hpp"
#include "records/interrupt.hpp"
#include "records/records.hpp"
#include "results/table.hpp"
#include "store/arrays.hpp"
#include "tidy/tidy.hpp"

namespace kestal::boot {

namespace {

namespace fs = std::filesystem;

// A file of the replicate's work directory (its input): written whole, or
// a stop naming it and the reason (a full disk, a size limit).
void write_text(const fs::path& p, const std::string& text) {
  OutFile f;
  if (!f.open(p.string())) fail("cannot create " + p.string() + ": " + std::strerror(errno));
  f.write(text);
  f.close();
}

// Adds no separators, so each line must still carry its own line end. The sizes are summed first
// to allocate once.
std::string joined(const std::vector<std::string>& lines) {
  std::size_t n = 0;
  for (const std::string& l : lines) n += l.size();
  std::string s;
  s.reserve(n);
  for (const std::string& l : lines) s += l;
  return s;
}

// The control file of the replicate: the run's, with plain file names (the
// files lie beside it) and, as asked, other passes or the fitted weights.
std::string replicate_control(const FittedRun& run, const Settings& s) {
  const Control& c = run.control;
  std::vector<std::string> lines = c.lines;
  for (int i = 0; i < 7; ++i) {
    const std::string& name = at0(c.names, i);
    const bool kept = (i == codec::kRcResult || i == codec::kLegResult) && name == "/dev/null";
    codec::put_name(at0(lines, i), kept ? name : fs::path(name).filename().string());
  }
  int npass1 = c.npass1, npass2 = c.npass2;
  const int passes = s.passes > 0 ? s.passes : c.npass2 - c.npass1 + 1;
  if (s.fitted) npass1 = std::max(2, c.npass1);  // above 1: the roll calls keep their start values
  npass2 = npass1 + passes - 1;
  at1(lines, codec::kParamsLine) =
      codec::encode(codec::RunParameters{c.ns, c.ndeg, c.nfirst, c.nlast, npass1, npass2});
  if (s.fitted) {
    codec::Weights w{{static_cast<double>(run.fitted.beta)}};
    if (c.ns == 2) w.w.push_back(static_cast<double>(run.fitted.weight2));
    at1(lines, codec::kWeightsLine) = codec::encode(w);
  }
  std::string text;
  for (const std::string& l : lines) text += l + c.line_end;
  return text;
}

// The start files at the fitted values: the legislators' coordinates
// (columns 41-54 of the legislator file) and the estimated roll calls'
// spreads and midpoints (columns 9-36 of the roll-call start file), in the
// precision of those fields.
void fitted_starts(const FittedRun& run, std::vector<std::string>& legfile,
                   std::vector<std::string>& rcstart) {
  const Control& c = run.control;
  const Fitted& f = run.fitted;
  std::size_t r = 0;
  for (std::string& line : legfile) {
    if (line.find_first_not_of(" \r\n") == std::string::npos) continue;
    if (r >= f.rows.size()) break;
    const Fitted::Row& row = f.rows[r++];
    if (row.congress < c.nfirst || row.congress > c.nlast) continue;
    const codec::RecordFormat& leg = codec::LegislatorRecord::format();
    leg.put(line, codec::LegislatorRecord::kX1, static_cast<double>(row.x[0]));
    if (c.ns == 2) leg.put(line, codec::LegislatorRecord::kX2, static_cast<double>(row.x[1]));
  }
  std::map<std::pair<int, int>, const Fitted::RollCall*> by_number;
  for (const Fitted::RollCall& j : f.rollcalls) by_number[{j.congress, j.number}] = &j;
  using codec::RollCallStart;
  const codec::RecordFormat& rc = RollCallStart::format();
  codec::Decoder decoder;
  RollCallStart record;
  for (std::size_t i = 0; i < rcstart.size(); ++i) {
    std::string& line = rcstart[i];
    decoder.read(std::string_view(line.data(), codec::content_size(line)),
                 Where{c.names[codec::kRcStart], static_cast<long>(i + 1)}, record);
    const auto it = by_number.find({record.congress, record.number});
    if (it == by_number.end() || !it->second->estimated) continue;
    const Fitted::RollCall& j = *it->second;
    rc.put(line, RollCallStart::kSpread1, static_cast<double>(j.spr[0]));
    rc.put(line, RollCallStart::kMid1, static_cast<double>(j.mid[0]));
    if (c.ns == 2) {
      rc.put(line, RollCallStart::kSpread2, static_cast<double>(j.spr[1]));
      rc.put(line, RollCallStart::kMid2, static_cast<double>(j.mid[1]));
    }
  }
}

// What the merge needs from the replicate's CSV results.
ReplicateValues read_results(const fs::path& work, const FittedRun& run) {
  ReplicateValues v;
  const int ns = run.control.ns;
  using results::Col;
  using results::ResultTable;
  const ResultTable leg = ResultTable::read(work / "legislators.csv", "legislators.csv");
  {
    const Col cc = leg.column("congress"), cv = leg.column("votes"), c1 = leg.column("dim1"),
              c2 = leg.column("dim2");
    for (std::size_t r = 0; r < leg.size(); ++r) {
      const int cong = leg.integer(r, cc);
      const int votes = leg.integer(r, cv);
      ReplicateValues::Row row;
      row.estimated = cong >= run.control.nfirst && cong <= run.control.nlast && votes > 0;
      row.x[0] = leg.raw(r, c1);
      row.x[1] = ns == 2 ? leg.raw(r, c2) : "NA";
      v.rows.push_back(row);
    }
  }
  const ResultTable paths = ResultTable::read(work / "paths.csv", "paths.csv");
  {
    const Col ci = paths.column("id");
    std::vector<Col> cols;
    for (int d = 1; d <= 2; ++d)
      for (int m = 0; m < 4; ++m)
        cols.push_back(d <= ns ? paths.column("dim" + std::to_string(d) + "_coef" + std::to_string(m))
                               : Col{});
    for (std::size_t r = 0; r < paths.size(); ++r) {
      ReplicateValues::Path p;
      p.id = paths.raw(r, ci);
      for (std::size_t k = 0; k < 8; ++k) p.coef[k] = cols[k] ? paths.raw(r, cols[k]) : "NA";
      v.paths.push_back(std::move(p));
    }
  }
  const ResultTable rc = ResultTable::read(work / "rollcalls.csv", "rollcalls.csv");
  {
    const Col ce = rc.column("estimated");
    const Col cols[4] = {rc.column("spread1"), rc.column("midpoint1"), rc.column("spread2"),
                         rc.column("midpoint2")};
    for (std::size_t r = 0; r < rc.size(); ++r) {
      ReplicateValues::RollCall j;
      j.estimated = rc.integer(r, ce) == 1;
      for (std::size_t k = 0; k < 4; ++k) j.v[k] = k < 2 || ns == 2 ? rc.raw(r, cols[k]) : "NA";
      v.rollcalls.push_back(j);
    }
  }
  const ResultTable fit = ResultTable::read(work / "fit.csv", "fit.csv");
  if (!fit.empty()) {
    const std::size_t last = fit.size() - 1;
    v.weight2 = ns == 2 ? fit.raw(last, fit.column("weight2")) : "NA";
    v.beta = fit.raw(last, fit.column("beta"));
  }
  return v;
}

// The verdict of the replicate's estimation, from its run.json: converged
// or not, after how many passes, with how many extrapolations kept. A record
// that cannot be read leaves the verdict unknown (-1).
void read_verdict(const fs::path& record, ReplicateMeta& meta) {
  std::error_code ec;
  if (!fs::exists(record, ec)) return;
  std::ifstream in(record);
  const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return;
  const auto count = [&](const char* key) {
    return j.contains(key) && j[key].is_number_integer() ? j[key].get<int>() : 0;
  };
  meta.passes_run = count("passes_run");
  meta.extrapolations = count("extrapolations");
  if (meta.status == 0 && j.contains("converged") && j["converged"].is_boolean())
    meta.converged = j["converged"].get<bool>() ? 1 : 0;
}

}  // namespace

void choose_convergence(const FittedRun& run, Settings& s, const std::string& converge, bool converge_given,
                        const std::string& accelerate, bool accelerate_given) {
  if (!converge_given && !accelerate_given) {
    s.converge = run.converge;
    s.accelerate = run.accelerate;
    return;
  }
  RunOptions opt;
  if (const std::optional<std::string> error =
          parse_run_texts({converge, accelerate}, converge_given, accelerate_given, opt))
    fail(*error);
  s.converge = opt.converge;
  s.accelerate = acceleration_text(opt);
}

// The directory name is made here for both the writer and the merge; present() in the merge takes
// the same pattern apart again.
fs::path replicate_dir(const fs::path& dir, int k) {
  return dir / "bootstrap" / ("replicate-" + std::to_string(k));
}

int run_replicate(const FittedRun& run, const Settings& s, int k, int threads,
                  const std::vector<std::string>& legvotes, const std::vector<std::string>& rcvotes,
                  std::vector<std::string>& warnings) {
  stop_if_interrupted();
  const Control& c = run.control;
  const fs::path boot = run.dir / "bootstrap";
  const std::string tag = std::to_string(k) + "-" + std::to_string(getpid());
  const fs::path work = boot / (".work-" + tag);
  const fs::path staged = boot / (".replicate-" + tag);
  std::error_code ec;
  fs::create_directories(boot, ec);
  fs::remove_all(work, ec);
  fs::remove_all(staged, ec);
  if (!fs::create_directories(work, ec))
    fail("cannot create " + work.string() + (ec ? ": " + ec.message() : ""));
  // However the replicate ends (a failure, a signal, a full disk), its work
  // directories go; a whole one has been renamed away from them by then.
  struct Discard {
    fs::path work, staged;
    ~Discard() {
      std::error_code e;
      fs::remove_all(work, e);
      fs::remove_all(staged, e);
    }
  } const discard{work, staged};

  // The replicate's input.
  {
    std::vector<std::string> lv = legvotes, rv = rcvotes;
    draw_votes(run, replicate_seed(s.seed, k), lv, rv);
    write_text(work / fs::path(c.names[5]).filename(), joined(lv));
    write_text(work / fs::path(c.names[6]).filename(), joined(rv));
  }
  for (int i : {0, 2, 4}) {
    const fs::path from = run.dir / at0(c.names, i);
    const fs::path to = work / fs::path(at0(c.names, i)).filename();
    if (s.fitted && i != 4) continue;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) fail("cannot copy " + from.string() + " to " + to.string() + ": " + ec.message());
  }
  if (s.fitted) {
    std::vector<std::string> legfile = read_lines_kept(run.dir / c.names[2]);
    std::vector<std::string> rcstart = read_lines_kept(run.dir / c.names[0]);
    fitted_starts(run, legfile, rcstart);
    write_text(work / fs::path(c.names[2]).filename(), joined(legfile));
    write_text(work / fs::path(c.names[0]).filename(), joined(rcstart));
  }
  write_text(work / "KESTALSTART.DAT", replicate_control(run, s));

  RunOptions opt;
  opt.dir = work.string();
  opt.threads = threads;
  opt.quiet = true;
  // With the convergence rule chosen for the replicates: the run's own
  // unless the bootstrap command gave one.
  if (s.converge > 0) {
    const std::optional<std::string> error =
        parse_run_texts({tolerance_text(s.converge), s.accelerate}, true, !s.accelerate.empty(), opt);
    if (error) fail("replicate " + std::to_string(k) + ": " + *error);
    opt.converge = s.converge;  // exactly, not as its text
  }
  opt.console = (work / "console.txt").string();
  opt.warnings = &warnings;
  const int status = run_program(opt);
  // A signal: the replicate is not whole and is discarded.
  if (status > 128) {
    Stop stopped{Stop::kInterrupted, "interrupted"};
    stopped.signal = status - 128;
    throw stopped;
  }
  // The input was drawn from a run that was read whole: a status 2 is a file
  // the estimation could not write (a full disk, a quota, a size limit). Its
  // reason is the run log's last line, when the log could take it.
  if (status == 2) {
    std::string why = "its estimation stopped (the reason is above)";
    std::vector<std::string> log;
    try {
      log = read_lines_kept(work / "KESTL21.DAT");
    } catch (const Stop&) {  // no log: the reason above stands alone
    }
    const std::string kPrefix = " THE RUN DID NOT FINISH: ";
    if (!log.empty() && log.back().rfind(kPrefix, 0) == 0) {
      std::string last = log.back().substr(kPrefix.size());
      while (!last.empty() && (last.back() == '\n' || last.back() == '\r')) last.pop_back();
      why = "its estimation stopped: " + last;
    }
    fail("replicate " + std::to_string(k) + ": " + why + " (in its work directory " + work.string() +
         ", now removed)");
  }

  ReplicateMeta meta;
  meta.seed = s.seed;
  meta.replicate = k;
  meta.run = run.fingerprint;
  meta.passes = s.passes > 0 ? s.passes : c.npass2 - c.npass1 + 1;
  meta.start = s.fitted ? "fitted" : "original";
  meta.status = status;
  if (s.converge > 0) {
    meta.converge = tolerance_text(s.converge);
    meta.accelerate = s.accelerate;
    read_verdict(work / "run.json", meta);
  }
  ReplicateValues values;
  if (status == 0) values = read_results(work, run);
  if (!fs::create_directories(staged, ec))
    fail("cannot create " + staged.string() + (ec ? ": " + ec.message() : ""));
  write_replicate_file(staged, meta, values);
  if (s.keep) {
    fs::rename(work, staged / "run", ec);
    if (ec) fail("cannot move " + work.string() + " into " + staged.string() + ": " + ec.message());
  }
  std::string error;
  if (replace_directory(staged, replicate_dir(run.dir, k), error) != 0) fail(error);
  return status;
}

}  // namespace kestal::boot
