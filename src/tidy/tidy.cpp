// The tidy CSV files: the collector's slots and the four writers.
#include "tidy/tidy.hpp"

#include <csv.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "csv/csv_reader.hpp"
#include "parties/parties.hpp"
#include "records/records.hpp"
#include "report/report.hpp"
#include "store/arrays.hpp"

namespace kestal {

void TidyCollector::begin_pass(int pass, int nrctot, int nuid) {
  pass_ = pass;
  rollcalls_.assign(to_size(std::max(nrctot, 0)), RollcallRow{});
  paths_.assign(to_size(std::max(nuid, 0)), PathRow{});
}

void TidyCollector::add_fit(std::string_view phase, const PlogFit& fit, std::span<const real> w) {
  FitRow r;
  r.pass = pass_;
  r.phase = std::string(phase);
  r.fit = fit;
  r.ns = static_cast<int>(std::min<std::size_t>(w.size(), r.w.size())) - 1;
  for (std::size_t k = 0; k < w.size() && k < r.w.size(); ++k) r.w[k] = w[k];
  if (phase != "weights") {
    // The estimated roll calls of the pass so far: minority votes, votes
    // cast and classified correctly, as the roll-call summary counts them.
    long long nmin = 0, ncast = 0, ncor = 0;
    for (const RollcallRow& c : rollcalls_) {
      if (!c.set || !c.estimated) continue;
      nmin += std::min(c.nyea, c.nnay);
      ncast += c.nyea + c.nnay;
      ncor += c.correct;
    }
    if (nmin > 0) {
      // After the roll calls: the console's figure; later in the pass: the
      // errors of this evaluation against the same minority votes.
      r.apre = phase == "rollcalls"
                   ? rc_ratios(ncast, ncor, nmin).r2
                   : static_cast<ext>(nmin - (fit.votes - fit.correct)) / static_cast<ext>(nmin);
    }
  }
  fits_.push_back(std::move(r));
}

void TidyCollector::set_pass_figures(ext loglik_change, ext r_previous) {
  if (fits_.empty()) return;
  fits_.back().loglik_change = loglik_change;
  fits_.back().r_previous = r_previous;
}

void TidyCollector::add_rollcall(int j, const RollcallRow& row) {
  if (j < 1 || to_size(j) > rollcalls_.size()) return;
  RollcallRow& r = at1(rollcalls_, j);
  r = row;
  r.set = true;
}

void TidyCollector::add_path(int u, const PathRow& row) {
  if (u < 1 || to_size(u) > paths_.size()) return;
  at1(paths_, u) = row;
  at1(paths_, u).set = true;
}

PathRow path_row(const Store& s, int id, const PathFit& fit, const Mat1<real>& coef,
                 std::span<const ext> se) {
  const int m = fit.degree;
  PathRow r;
  r.id = id;
  const int clo = std::max(s.nfirst, 1);
  const int chi = std::min(s.nlast, s.maxcong());
  for (int c = clo; c <= chi; ++c) {
    const int i = s.rowof(id, c);
    if (i == 0) continue;
    if (r.nserv++ == 0) r.first = c;
    r.last = c;
    r.row = i;
  }
  r.degree = m;
  r.votes = fit.votes;
  r.gmp = fit.gmp;
  const int ns = s.ns;
  for (int j = 1; j <= m + 1 && j <= 4; ++j) {
    for (int d = 1; d <= ns && d <= 2; ++d) {
      const std::size_t p = to_size((j - 1) * ns + d - 1);
      at1(at1(r.coef, j), d) = coef(j, d);
      at1(at1(r.se, j), d) = p < se.size() ? se[p] : 0;
    }
  }
  return r;
}

// ---- members.csv ----

void MemberTable::load(const std::filesystem::path& path) {
  members_.clear();
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return;
  const CsvTable t = read_csv(path);
  const std::size_t cc = t.column("congress"), ic = t.column("id");
  const auto optional = [&](std::string_view name) {
    for (std::size_t c = 0; c < t.header.size(); ++c)
      if (t.header[c] == name) return static_cast<long>(c);
    return -1L;
  };
  const long nc = optional("name"), sc = optional("state_abbrev"), pc = optional("party_name");
  for (std::size_t r = 0; r < t.rows.size(); ++r) {
    const double c = t.number(r, cc), id = t.number(r, ic);
    if (!(c >= 1 && c <= kMaxCongress && id >= 1 && id <= kMaxId) || c != std::floor(c) ||
        id != std::floor(id)) {
      fail(t.file + ", line " + std::to_string(t.line[r]) + ": congress " + t.text(r, cc) + ", id " +
           t.text(r, ic) + " is not a congress (1-" + std::to_string(kMaxCongress) +
           ") and an identification number (1-" + std::to_string(kMaxId) + ")");
    }
    MemberInfo m;
    const auto field = [&](long col) {
      const std::string& v = col >= 0 ? t.text(r, to_size(col)) : std::string();
      return v == "NA" ? std::string() : v;
    };
    m.name = field(nc);
    m.state_abbrev = field(sc);
    m.party_name = field(pc);
    members_[{static_cast<int>(c), static_cast<int>(id)}] = std::move(m);
  }
}

const MemberInfo* MemberTable::find(int congress, int id) const {
  const auto it = members_.find({congress, id});
  return it == members_.end() ? nullptr : &it->second;
}

// ---- Fields ----

std::string csv_real(real v) {
  if (!std::isfinite(v)) return "NA";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
  return buf;
}

std::string csv_double(ext v) {
  if (!std::isfinite(v)) return "NA";
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

std::string csv_text(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  std::string clean;
  clean.reserve(s.size());
  for (std::size_t k = 0; k < s.size();) {
    const std::size_t n = utf8_length(s, k);
    if (n == 0) {
      clean += "\xEF\xBF\xBD";
      ++k;
    } else {
      clean.append(s.substr(k, n));
      k += n;
    }
  }
  if (clean.find_first_of(",\"\r\n") == std::string::npos) return clean;
  std::string out(2 * clean.size() + 2, '\0');
  out.resize(csv_write(out.data(), out.size(), clean.data(), clean.size()));
  return out;
}

namespace {

// A CSV file being replaced: its text goes to a temporary file in blocks;
// finish() writes the rest and closes it, and replace() renames it over the
// old file. Nothing that can fail happens in the destructor: it only
// removes a temporary file that was not renamed.
class CsvOut {
 public:
  CsvOut(const std::filesystem::path& dir, const std::string& name) {
    // The working directory is not named in messages.
    const bool here = dir.empty() || dir == ".";
    final_ = here ? std::filesystem::path(name) : dir / name;
    tmp_ = here ? std::filesystem::path("." + name + ".tmp") : dir / ("." + name + ".tmp");
    fd_ = ::open(tmp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) failed("create");
  }
  CsvOut(const CsvOut&) = delete;
  CsvOut& operator=(const CsvOut&) = delete;
  ~CsvOut() {
    if (fd_ >= 0) ::close(fd_);
    if (!done_) {
      std::error_code ec;
      std::filesystem::remove(tmp_, ec);
    }
  }
  // The text of the rows not yet written.
  std::string& text() { return buf_; }
  // After a row: a full block goes to the file.
  void row_done() {
    if (buf_.size() >= kBlock) drain();
  }
  // The rest of the text, on disk, and the temporary file closed.
  void finish() {
    drain();
    const int fd = fd_;
    fd_ = -1;
    const bool synced = ::fsync(fd) == 0;
    const int err = errno;
    const bool closed = ::close(fd) == 0;
    if (!synced || !closed) {
      errno = synced ? errno : err;
      failed("write");
    }
  }
  // The finished file replaces the old one.
  void replace() {
    if (std::rename(tmp_.c_str(), final_.c_str()) != 0) failed("replace");
    done_ = true;
  }

 private:
  static constexpr std::size_t kBlock = std::size_t{1} << 16;

  void drain() {
    std::size_t done = 0;
    while (done < buf_.size()) {
      const ssize_t n = ::write(fd_, buf_.data() + done, buf_.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        failed("write");
      }
      done += to_size(n);
    }
    buf_.clear();
  }
  [[noreturn]] void failed(const char* what) {
    const std::string reason = std::strerror(errno);
    fail(std::string("cannot ") + what + " " + final_.string() + ": " + reason +
         " (the previous file is left as it was)");
  }

  std::filesystem::path final_, tmp_;
  int fd_ = -1;
  bool done_ = false;
  std::string buf_;
};

// One row being formed: fields joined by commas, ended by end().
class Row {
 public:
  explicit Row(CsvOut& out) : file_(out), out_(out.text()) {}
  Row& i(long long v) { return raw(std::to_string(v)); }
  Row& f(real v) { return raw(csv_real(v)); }
  Row& e(ext v) { return raw(csv_double(v)); }
  Row& t(std::string_view s) { return raw(csv_text(s)); }
  Row& na() { return raw("NA"); }
  Row& raw(std::string_view s) {
    if (!first_) out_ += ',';
    first_ = false;
    out_ += s;
    return *this;
  }
  // The line end; a full block goes to the file (which may fail and stop).
  void end() {
    out_ += '\n';
    file_.row_done();
  }

 private:
  CsvOut& file_;
  std::string& out_;
  bool first_ = true;
};

// The name, party name and state abbreviation of a row: members.csv's when
// it has the member, else the fixed-column name, the party table's name and
// NA.
void identity_fields(Row& r, const Store& s, const MemberTable& members, int i, bool stname_too) {
  const MemberInfo* m = members.find(s.lcong(i), s.id(i));
  if (m && !m->name.empty()) {
    r.t(m->name);
  } else {
    r.t(chars(s.vname(i)));
  }
  r.i(s.party(i));
  std::string_view party_name =
      m && !m->party_name.empty() ? std::string_view(m->party_name) : party_name_of(s.party(i));
  if (party_name.empty()) {
    r.na();
  } else {
    r.t(party_name);
  }
  r.i(s.state(i));
  if (stname_too) r.t(chars(s.stname(i)));
  if (m && !m->state_abbrev.empty()) {
    r.t(m->state_abbrev);
  } else {
    r.na();
  }
}

void legislators_csv(CsvOut& out, const Store& s, const TidyCollector& t) {
  out.text() +=
      "pass,congress,id,name,party,party_name,state,state_name,state_abbrev,district,time,dim1,dim2,se1,se2,"
      "loglik,votes,errors,gmp\n";
  // Standard errors of a row exist where the variance terms of its path are
  // kept (degree 0 or 1) and his path was estimated in the pass.
  const bool with_se = s.ndeg == 0 || s.ndeg == 1;
  for (int i = 1; i <= s.nlegtot; ++i) {
    Row r(out);
    r.i(t.pass()).i(s.lcong(i)).i(s.id(i));
    identity_fields(r, s, t.members(), i, true);
    r.i(s.dist(i));
    const real tv = s.xleg(i, s.ns + 1);  // time value
    r.f(tv).f(s.xleg(i, 1));
    if (s.ns == 2) {
      r.f(s.xleg(i, 2));
    } else {
      r.na();
    }
    const int u = s.indexed() ? s.uid_of(s.id(i)) : 0;
    const bool estimated = u > 0 && to_size(u) <= t.paths().size() &&
                           at1(t.paths(), u).set;
    if (with_se && estimated) {
      std::array<real, 6> v{};
      for (int k = 1; k <= 6; ++k) at1(v, k) = s.varc_uid(u, k);
      const RowErrors e = row_errors(v, static_cast<ext>(tv));
      r.e(e.e1);
      if (s.ns == 2) {
        r.e(e.e2);
      } else {
        r.na();
      }
    } else {
      r.na().na();
    }
    const int n = s.nvleg(i, 2);
    r.f(s.llleg(i, 2)).i(n).i(s.nvleg(i, 4));
    if (n > 0) {
      r.f(gmp(s.llleg(i, 2), n));
    } else {
      r.na();
    }
    r.end();
  }
}

void paths_csv(CsvOut& out, const Store& s, const TidyCollector& t) {
  std::string& head = out.text();
  head +=
      "pass,id,name,party,party_name,state,state_name,state_abbrev,first_congress,last_congress,congresses,"
      "degree,votes,gmp";
  for (int d = 1; d <= 2; ++d) {
    for (int j = 0; j < 4; ++j) head += ",dim" + std::to_string(d) + "_coef" + std::to_string(j);
    for (int j = 0; j < 4; ++j) head += ",dim" + std::to_string(d) + "_se" + std::to_string(j);
  }
  head += '\n';
  // In ascending id order, as the time-path file.
  std::vector<const PathRow*> rows;
  for (const PathRow& p : t.paths())
    if (p.set && p.row != 0) rows.push_back(&p);
  std::sort(rows.begin(), rows.end(), [](const PathRow* a, const PathRow* b) { return a->id < b->id; });
  for (const PathRow* pp : rows) {
    const PathRow& p = *pp;
    Row r(out);
    r.i(t.pass()).i(p.id);
    identity_fields(r, s, t.members(), p.row, true);
    r.i(p.first).i(p.last).i(p.nserv).i(p.degree).i(p.votes);
    if (p.votes > 0) {
      r.f(p.gmp);
    } else {
      r.na();
    }
    for (int d = 0; d < 2; ++d) {
      const bool dim = d < s.ns;
      for (int j = 0; j < 4; ++j) {
        if (dim && j <= p.degree) {
          r.f(at0(at0(p.coef, j), d));
        } else {
          r.na();
        }
      }
      for (int j = 0; j < 4; ++j) {
        if (dim && j <= p.degree) {
          r.e(at0(at0(p.se, j), d));
        } else {
          r.na();
        }
      }
    }
    r.end();
  }
}

void rollcalls_csv(CsvOut& out, const Store& s, const TidyCollector& t) {
  out.text() +=
      "pass,congress,rollcall,position,spread1,midpoint1,spread2,midpoint2,yeas,nays,not_voting,"
      "estimated,votes,correct_start,correct,gmp\n";
  const auto& rows = t.rollcalls();
  for (std::size_t q = 0; q < rows.size(); ++q) {
    const RollcallRow& c = rows[q];
    if (!c.set) continue;
    const int j = static_cast<int>(q) + 1;
    Row r(out);
    r.i(t.pass()).i(s.rccong(j)).i(s.rcnum(j)).i(c.jj).f(s.spr(j, 1)).f(s.mid(j, 1));
    if (s.ns == 2) {
      r.f(s.spr(j, 2)).f(s.mid(j, 2));
    } else {
      r.na().na();
    }
    r.i(c.nyea).i(c.nnay).i(c.nmiss).i(c.estimated ? 1 : 0);
    if (c.estimated) {
      r.i(c.votes).i(c.correct_start).i(c.correct);
      if (c.votes > 0) {
        r.f(c.gmp);
      } else {
        r.na();
      }
    } else {
      r.na().na().na().na();
    }
    r.end();
  }
}

void fit_csv(CsvOut& out, const TidyCollector& t) {
  out.text() +=
      "pass,phase,loglik,votes,correct,proportion_correct,gmp,apre,weight1,weight2,beta,loglik_change,"
      "r_previous\n";
  for (const FitRow& f : t.fits()) {
    Row r(out);
    // The weights row is an evaluation of the log-likelihood at the weights
    // found: its classification is not a fit of the pass (before the first
    // pass's roll calls every vote counts as correct).
    const bool classified = f.phase != "weights";
    r.i(f.pass).t(f.phase).e(f.fit.loglik).i(f.fit.votes);
    if (classified) {
      r.i(f.fit.correct);
    } else {
      r.na();
    }
    if (classified && f.fit.votes > 0) {
      r.e(f.fit.proportion);
    } else {
      r.na();
    }
    if (f.fit.votes > 0) {
      r.f(f.fit.gmp);
    } else {
      r.na();
    }
    r.e(f.apre);
    r.f(f.w[0]);
    if (f.ns >= 2) {
      r.f(f.w[1]);
    } else {
      r.na();
    }
    r.f(at0(f.w, std::max(f.ns, 0)));
    r.e(f.loglik_change).e(f.r_previous);
    r.end();
  }
}

}  // namespace

void write_tidy_csv(const Store& s, const TidyCollector& t, const std::filesystem::path& dir) {
  // The four files of a pass are written whole under their temporary names
  // first, then renamed one after the other: a failure before the renames
  // leaves the four of the pass before.
  CsvOut legislators(dir, "legislators.csv");
  legislators_csv(legislators, s, t);
  legislators.finish();
  CsvOut paths(dir, "paths.csv");
  paths_csv(paths, s, t);
  paths.finish();
  CsvOut rollcalls(dir, "rollcalls.csv");
  rollcalls_csv(rollcalls, s, t);
  rollcalls.finish();
  CsvOut fit(dir, "fit.csv");
  fit_csv(fit, t);
  fit.finish();
  legislators.replace();
  test_pause("renames-" + std::to_string(t.pass()));
  paths.replace();
  rollcalls.replace();
  fit.replace();
}

}  // namespace kestal
