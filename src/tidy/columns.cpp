// The columns of the four tidy CSV files: each file's header row and the
// fields of its rows, in order, from the store and the collector.
#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "likelihood/likelihood.hpp"
#include "parallel/workers.hpp"
#include "parties/parties.hpp"
#include "report/report.hpp"
#include "store/arrays.hpp"
#include "tidy/csv_out.hpp"
#include "tidy/tidy.hpp"

namespace kestal::tidy_detail {

namespace {

// One row being formed into a text: fields joined by commas, ended by end().
class Row {
 public:
  explicit Row(std::string& out) : out_(out) {}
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
  void end() { out_ += '\n'; }

 private:
  std::string& out_;
  bool first_ = true;
};

// Rows formatted a block at a time.
constexpr std::size_t kRowsPerBlock = 512;

// Rows 0..n-1 of a file, each formed by row(text, k) from data that is only
// read: blocks of kRowsPerBlock rows are formed in parallel, a window of two
// blocks per thread at a time, each into a text of its own, and the texts go
// to the file in row order. The bytes are those of forming the rows one after
// the other; the texts waiting stay a few hundred kilobytes.
template <class FormRow>
void csv_rows(CsvOut& out, Workers& workers, std::size_t n, const FormRow& row) {
  const std::size_t nblocks = (n + kRowsPerBlock - 1) / kRowsPerBlock;
  const std::size_t window = 2 * static_cast<std::size_t>(workers.size());
  std::vector<std::string> texts(std::min(window, nblocks));
  for (std::size_t b0 = 0; b0 < nblocks; b0 += window) {
    const std::size_t nb = std::min(window, nblocks - b0);
    workers.for_each(nb, [&](std::size_t q, int) {
      std::string& text = texts[q];
      text.clear();
      const std::size_t first = (b0 + q) * kRowsPerBlock;
      const std::size_t last = std::min(n, first + kRowsPerBlock);
      for (std::size_t k = first; k < last; ++k) row(text, k);
    });
    for (std::size_t q = 0; q < nb; ++q) {
      out.text() += texts[q];
      out.row_done();
    }
  }
}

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

}  // namespace

void legislators_csv(CsvOut& out, const Store& s, const TidyCollector& t, Workers& workers) {
  out.text() +=
      "pass,congress,id,name,party,party_name,state,state_name,state_abbrev,district,time,dim1,dim2,se1,se2,"
      "loglik,votes,errors,gmp\n";
  // Standard errors of a row exist where the variance terms of its path are
  // kept (degree 0 or 1) and his path was estimated in the pass.
  const bool with_se = s.ndeg == 0 || s.ndeg == 1;
  const auto nrows = static_cast<std::size_t>(std::max(s.nlegtot, 0));
  csv_rows(out, workers, nrows, [&](std::string& text, std::size_t row) {
    const int i = static_cast<int>(row) + 1;
    Row r(text);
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
    const bool estimated = u > 0 && u <= size_of(t.paths()) && at1(t.paths(), u).set;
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
  });
}

void paths_csv(CsvOut& out, const Store& s, const TidyCollector& t, Workers& workers) {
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
  csv_rows(out, workers, rows.size(), [&](std::string& text, std::size_t k) {
    const PathRow& p = *rows[k];
    Row r(text);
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
  });
}

void rollcalls_csv(CsvOut& out, const Store& s, const TidyCollector& t, Workers& workers) {
  out.text() +=
      "pass,congress,rollcall,position,spread1,midpoint1,spread2,midpoint2,yeas,nays,not_voting,"
      "estimated,votes,correct_start,correct,gmp";
  // The import's descriptions, only when it wrote them.
  const RollcallDescriptions& desc = t.descriptions();
  if (desc.loaded())
    for (const char* c : RollcallDescriptions::kColumns) out.text() += std::string(",") + c;
  out.text() += '\n';
  const auto& rows = t.rollcalls();
  csv_rows(out, workers, rows.size(), [&](std::string& text, std::size_t q) {
    const RollcallRow& c = rows[q];
    if (!c.set) return;
    const int j = static_cast<int>(q) + 1;
    Row r(text);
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
    if (desc.loaded()) {
      const std::array<std::string, 4>* d = desc.find(s.rccong(j), s.rcnum(j), c.jj);
      for (int k = 0; k < size_of(RollcallDescriptions::kColumns); ++k) {
        if (d == nullptr || at0(*d, k) == "NA") {
          r.na();
        } else {
          r.t(at0(*d, k));
        }
      }
    }
    r.end();
  });
}

void fit_csv(CsvOut& out, const TidyCollector& t) {
  out.text() +=
      "pass,phase,loglik,votes,correct,proportion_correct,gmp,apre,weight1,weight2,beta,loglik_change,"
      "r_previous\n";
  for (const FitRow& f : t.fits()) {
    Row r(out.text());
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
    out.row_done();
  }
}

}  // namespace kestal::tidy_detail
