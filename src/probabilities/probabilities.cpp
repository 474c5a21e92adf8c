// The probability of every vote cast in the last pass of a finished run.
#include "probabilities/probabilities.hpp"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "bootstrap/bootstrap.hpp"
#include "codec/input_records.hpp"
#include "likelihood/likelihood.hpp"
#include "parallel/workers.hpp"
#include "records/atomic_output.hpp"
#include "records/interrupt.hpp"
#include "records/records.hpp"
#include "results/table.hpp"
#include "store/store.hpp"
#include "tidy/tidy.hpp"

namespace kestal::probs {

namespace {

namespace fs = std::filesystem;

// The rows of a block: about this many row-roll-call pairs (about 1 MB of
// text), whatever the thread count, so that the blocks (and the members of
// a .gz file) are the same for every count.
constexpr std::size_t kBlockSlots = std::size_t{1} << 15;

const char kHeader[] = "congress,rollcall,id,vote,probability,predicted,correct\n";

// One roll call of the run, as the model saw it.
struct RollCall {
  int number = 0;
  bool estimated = false;
  real spr[2] = {}, mid[2] = {};
};

// One congress of the range: its roll calls in order (jj = 1..), the digits
// its vote records carry (the congress table's count), the fitted rows in
// file order.
struct Congress {
  std::vector<RollCall> rcs;
  int digits = 0;
  std::vector<std::size_t> rows;  // indices into Fitted::rows
  std::size_t seen = 0;           // vote records of the congress read so far
};

// One row of the vote file within the range.
struct RowJob {
  std::string line;
  long line_no = 0;
  int congress = 0;
  std::size_t fitted = 0;  // index into Fitted::rows
  int votes_counted = 0;   // legislators.csv's count for the row
  long csv_line = 0;       // its line there
};

struct Block {
  std::vector<RowJob> rows;
  std::size_t slots = 0;
  std::string text;  // the rows' CSV lines, or their gzip member
  long long votes = 0, correct = 0;
  double loglik = 0;
};

// Appends the CSV form of a single-precision value ("%.9g", as the CSV
// results write them).
void append_real(std::string& s, real v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 9);
  s.append(buf, r.ptr);
}

void append_int(std::string& s, long long v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  s.append(buf, r.ptr);
}

// The whole of `text` as one gzip member (concatenated members are one gzip
// file to every reader).
std::string gzip_member(const std::string& text) {
  z_stream zs{};
  if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    fail("zlib: cannot start compressing");
  std::string out(deflateBound(&zs, static_cast<uLong>(text.size())), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  zs.avail_in = static_cast<uInt>(text.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&zs, Z_FINISH);
  const uLong n = zs.total_out;
  deflateEnd(&zs);
  if (rc != Z_STREAM_END) fail("zlib: compressing failed");
  out.resize(n);
  return out;
}

bool ends_with(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A path as the file system resolves it (symbolic links and other spellings
// of the name), also for a file not yet there.
fs::path resolved(const fs::path& p) {
  std::error_code ec;
  fs::path r = fs::weakly_canonical(fs::absolute(p, ec), ec);
  return ec ? fs::absolute(p).lexically_normal() : r;
}

// --out may name no file the run reads or writes.
void check_out(const std::string& out, const boot::FittedRun& run) {
  const fs::path target = resolved(out);
  std::vector<std::string> names = {"KESTALSTART.DAT",
                                    "fit.csv",
                                    "legislators.csv",
                                    "paths.csv",
                                    "rollcalls.csv",
                                    "run.json",
                                    "members.csv",
                                    "KESTL21.DAT",
                                    "KESTL26.DAT",
                                    "KESTL28.DAT",
                                    "KESTL29.DAT",
                                    "KESTL40.DAT",
                                    "fort.27",
                                    "bootstrap.csv",
                                    "bootstrap_paths.csv",
                                    "bootstrap_rollcalls.csv",
                                    "bootstrap_weights.csv",
                                    "rollcall_info.csv"};
  for (const std::string& n : run.control.names) names.push_back(n);
  for (const std::string& n : names) {
    if (n.empty()) continue;
    if (resolved(run.dir / n) == target)
      fail("--out " + out + " is the run's own file " + (run.dir / n).string() +
           ": give another name (the run's files are left as they are)");
  }
  std::error_code ec;
  if (fs::is_directory(target, ec)) fail("--out " + out + " is a directory");
}

// The congress table's roll-call counts by congress number (record c is
// congress c).
std::vector<int> congress_digits(const fs::path& path, const std::string& name) {
  InFile in;
  if (!in.open(path.string(), name)) fail("cannot open the congress table file " + name);
  codec::Decoder decoder;
  codec::CongressRecord r;
  std::vector<int> digits(1, 0);
  std::string line;
  while (in.next(line)) {
    decoder.read(line, in.where(), r);
    digits.push_back(r.rollcalls);
  }
  return digits;
}

// The run, its roll calls by congress and the check counts, read back.
struct Setup {
  boot::FittedRun run;
  std::map<int, Congress> congs;   // the congresses of the range
  std::vector<int> votes_counted;  // legislators.csv's `votes`, by Fitted row
  std::vector<long> csv_line;      // their lines
  long long fit_votes = 0;         // fit.csv's last row
  long long fit_correct = 0;
  real weights[3] = {};  // w(1..ns), beta
};

Setup read_setup(const Request& req) {
  Setup s;
  s.run = boot::read_fitted_run(req.dir);
  const boot::Control& c = s.run.control;
  const boot::Fitted& f = s.run.fitted;
  if (req.congress != 0 && (req.congress < c.nfirst || req.congress > c.nlast))
    fail("--congress " + std::to_string(req.congress) + ": the run in " + req.dir.string() +
         " estimated congresses " + std::to_string(c.nfirst) + "-" + std::to_string(c.nlast));
  s.weights[0] = 1.0F;  // w(1) = 1
  if (c.ns == 2) s.weights[1] = f.weight2;
  s.weights[c.ns] = f.beta;

  const std::vector<int> digits = congress_digits(req.dir / c.names[4], c.names[4]);
  for (int cong = c.nfirst; cong <= c.nlast; ++cong)
    s.congs[cong].digits =
        cong < static_cast<int>(digits.size()) ? digits[static_cast<std::size_t>(cong)] : 0;
  for (const boot::Fitted::RollCall& j : f.rollcalls) {
    const auto it = s.congs.find(j.congress);
    if (it == s.congs.end()) continue;
    if (j.position != static_cast<int>(it->second.rcs.size()) + 1)
      fail("rollcalls.csv: roll call " + std::to_string(j.number) + " of congress " +
           std::to_string(j.congress) + " at position " + std::to_string(j.position) + ", expected " +
           std::to_string(it->second.rcs.size() + 1) + ": the roll calls are not in the order of the run");
    RollCall r;
    r.number = j.number;
    r.estimated = j.estimated;
    for (int d = 0; d < 2; ++d) {
      r.spr[d] = j.spr[d];
      r.mid[d] = j.mid[d];
    }
    it->second.rcs.push_back(r);
  }
  for (std::size_t r = 0; r < f.rows.size(); ++r) {
    const auto it = s.congs.find(f.rows[r].congress);
    if (it != s.congs.end()) it->second.rows.push_back(r);
  }
  if (req.congress != 0 && s.congs[req.congress].rows.empty())
    fail("--congress " + std::to_string(req.congress) + ": the results in " + req.dir.string() +
         " hold no legislator of congress " + std::to_string(req.congress));

  // The counts the results give, for the check that the vote files are the run's.
  const results::ResultTable leg = results::ResultTable::read(req.dir / "legislators.csv", "legislators.csv");
  const results::Col cv = leg.column("votes");
  s.votes_counted.resize(leg.size());
  s.csv_line = leg.csv().line;
  for (std::size_t r = 0; r < leg.size(); ++r) s.votes_counted[r] = leg.integer(r, cv);
  const results::ResultTable fit = results::ResultTable::read(req.dir / "fit.csv", "fit.csv");
  const std::size_t last = fit.size() - 1;
  s.fit_votes = fit.integer(last, fit.column("votes"));
  s.fit_correct = fit.integer(last, fit.column("correct"));
  return s;
}

// The votes of one block's rows, as CSV lines.
// A worker's decoder and record, reused from row to row.
struct VoteReader {
  codec::Decoder decoder;
  codec::LegislatorVotes record;
};

void form_block(const Setup& s, const NormalTables& tab, Block& b, VoteReader& reader,
                const std::string& vote_file) {
  const int ns = s.run.control.ns;
  b.text.clear();
  b.votes = b.correct = 0;
  b.loglik = 0;
  for (const RowJob& row : b.rows) {
    const Congress& cg = s.congs.at(row.congress);
    const boot::Fitted::Row& fr = s.run.fitted.rows[row.fitted];
    reader.decoder.read(row.line, Where{vote_file, row.line_no}, reader.record, cg.digits);
    const std::string& digits = reader.record.votes;
    std::string head;
    append_int(head, row.congress);
    head += ',';
    int counted = 0;
    double row_ll = 0;
    for (std::size_t q = 0; q < cg.rcs.size(); ++q) {
      const RollCall& rc = cg.rcs[q];
      if (!rc.estimated) continue;
      const int jj = static_cast<int>(q) + 1;
      std::uint8_t code = kVoteNay;  // beyond the record's digits: a nay, as the run reads it
      if (jj <= cg.digits) code = vote_code(at1(digits, jj) - '0');  // the decoder gives digits only
      if (code == kVoteMiss) continue;
      const bool yea = code == kVoteYea;
      const VoteValue v = vote_value(tab, ns, s.weights, fr.x, rc.mid, rc.spr, yea);
      ++counted;
      row_ll += static_cast<double>(v.lp);
      b.correct += v.correct;
      b.text += head;
      append_int(b.text, rc.number);
      b.text += ',';
      b.text += fr.id;
      b.text += yea ? ",1," : ",0,";
      append_real(b.text, v.p);
      b.text += (yea == v.correct) ? ",1," : ",0,";
      b.text += v.correct ? "1\n" : "0\n";
    }
    if (counted != row.votes_counted)
      fail(vote_file + ", line " + std::to_string(row.line_no) + ": legislator " + fr.id + " of congress " +
           std::to_string(row.congress) + " has " + std::to_string(counted) +
           " votes on the estimated roll calls, legislators.csv (line " + std::to_string(row.csv_line) +
           ") counts " + std::to_string(row.votes_counted) + ": the results are not of these vote files");
    b.votes += counted;
    b.loglik += row_ll;
  }
}

// The output: standard output, or a file written whole (an AtomicOutput:
// under a temporary name, renamed when complete).
class Output {
 public:
  explicit Output(const std::string& out) {
    if (!out.empty()) file_.emplace(out);
  }

  void write(const std::string& bytes) {
    if (file_) {
      file_->write(bytes);
      if (file_->status() != 0) fail(file_->error());
    } else if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) {
      fail("cannot write the standard output: " + std::string(std::strerror(errno)));
    }
  }
  void finish() {
    if (file_) {
      if (file_->commit() != 0) fail(file_->error());
    } else if (std::fflush(stdout) != 0) {
      fail("cannot write the standard output: " + std::string(std::strerror(errno)));
    }
  }

 private:
  std::optional<AtomicOutput> file_;
};

}  // namespace

Written write_probabilities(const Request& req) {
  // SIGINT and SIGTERM stop the table between two batches of blocks, the
  // temporary file removed (exit status 130 or 143).
  const InterruptHandling signals;
  Setup s = read_setup(req);
  if (!req.out.empty()) check_out(req.out, s.run);
  const bool gz = ends_with(req.out, ".gz");
  const boot::Control& c = s.run.control;

  NormalTables tab;
  build_normal_tables(tab);
  std::string err;
  Workers workers(req.threads > 0 ? req.threads : default_thread_count(req.env_threads, &err));
  if (!err.empty()) warn(err + "; using " + std::to_string(workers.size()));
  std::vector<VoteReader> readers(static_cast<std::size_t>(workers.size()));

  const std::string vote_file = c.names[5];
  InFile in;
  if (!in.open((req.dir / vote_file).string(), vote_file))
    fail("cannot open the legislator vote file " + vote_file);

  Output out(req.out);
  out.write(gz ? gzip_member(kHeader) : std::string(kHeader));
  Written total;
  const std::size_t batch = 2 * static_cast<std::size_t>(workers.size());
  std::vector<Block> blocks;
  const auto flush = [&] {
    stop_if_interrupted();
    workers.for_each(blocks.size(), [&](std::size_t k, int w) {
      Block& b = blocks[k];
      form_block(s, tab, b, readers[static_cast<std::size_t>(w)], vote_file);
      if (gz) b.text = gzip_member(b.text);
    });
    for (Block& b : blocks) {
      out.write(b.text);
      total.votes += b.votes;
      total.correct += b.correct;
      total.loglik += b.loglik;
    }
    blocks.clear();
  };

  codec::Decoder decoder;
  codec::LegislatorVotes id;
  std::string line;
  bool open = false;
  while (in.next(line)) {
    decoder.read(line, in.where(), id, 0);
    const int cong = id.ident.congress;
    const auto it = s.congs.find(cong);
    if (it == s.congs.end()) continue;
    Congress& cg = it->second;
    if (cg.seen == cg.rows.size())
      fail(in.name() + ", line " + std::to_string(in.line_no()) + ": congress " + std::to_string(cong) +
           " has more vote records than legislators.csv has rows (" + std::to_string(cg.rows.size()) +
           "): the results are not of these vote files");
    const std::size_t r = cg.rows[cg.seen++];
    if (std::to_string(id.ident.id) != s.run.fitted.rows[r].id)
      fail(in.name() + ", line " + std::to_string(in.line_no()) + ": legislator " +
           std::to_string(id.ident.id) + " where legislators.csv (line " + std::to_string(s.csv_line[r]) +
           ") has " + s.run.fitted.rows[r].id + ": the results are not of these vote files");
    if (req.congress != 0 && cong != req.congress) continue;
    if (!open) {
      blocks.emplace_back();
      open = true;
    }
    Block& b = blocks.back();
    b.rows.push_back(RowJob{line, in.line_no(), cong, r, s.votes_counted[r], s.csv_line[r]});
    b.slots += std::max<std::size_t>(cg.rcs.size(), 1);
    if (b.slots >= kBlockSlots) {
      open = false;
      if (blocks.size() == batch) flush();
    }
  }
  flush();
  stop_if_interrupted();
  for (const auto& [cong, cg] : s.congs)
    if (cg.seen != cg.rows.size())
      fail(in.name() + ": congress " + std::to_string(cong) + " has " + std::to_string(cg.seen) +
           " vote records, legislators.csv " + std::to_string(cg.rows.size()) +
           " rows: the results are not of these vote files");
  if (req.congress == 0 && (total.votes != s.fit_votes || total.correct != s.fit_correct))
    fail(vote_file + ": " + std::to_string(total.votes) + " votes, " + std::to_string(total.correct) +
         " classified correctly; fit.csv's last row has " + std::to_string(s.fit_votes) + " and " +
         std::to_string(s.fit_correct) + ": the results are not of these vote files");
  out.finish();
  return total;
}

}  // namespace kestal::probs
