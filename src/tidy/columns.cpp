// The columns of the four tidy CSV files: each file's header row and the
// fields of its rows, in order, from the store and the collector.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "likelihood/likelihood.hpp"
#include "parallel/in_order.hpp"
#include "parallel/workers.hpp"
#include "parties/parties.hpp"
#include "report/report.hpp"
#include "results/rules.hpp"
#include "results/schema.hpp"
#include "store/arrays.hpp"
#include "tidy/csv_out.hpp"
#include "tidy/tidy.hpp"

namespace kestal::tidy_detail {

namespace {

using results::Column;
using results::Missing;
using results::Type;

// The columns of a file as written: its header row from the schema and the
// declarations each row's fields are checked against.
struct FileColumns {
  std::vector<const Column*> cols;
  std::string header;
  FileColumns(std::string_view file, const results::Sets& sets)
      : cols(results::columns_of(results::file(file), sets)),
        header(results::header_line(results::file(file), sets)) {}
};

// One row being formed into a text: fields joined by commas, ended by end().
// Each field is checked against the schema's declaration of its column (its
// type; an explicit NA only where the column may be missing), and end()
// against the
// number of columns: a writer out of step with the schema throws
// std::logic_error instead of writing a shifted file.
class Row {
 public:
  Row(std::string& out, const FileColumns& f) : out_(out), cols_(f.cols) {}
  Row& i(long long v) { return next(Type::kInteger, std::to_string(v)); }
  Row& flag(bool v) { return next(Type::kFlag, v ? "1" : "0"); }
  Row& f(real v) { return next(Type::kReal, csv_real(v)); }
  Row& e(ext v) { return next(Type::kDouble, csv_double(v)); }
  Row& t(std::string_view s) { return next(Type::kText, csv_text(s)); }
  Row& na() {
    const Column& c = column();
    if (c.missing != Missing::kNa) mismatch(c, "NA");
    return raw("NA");
  }
  void end() {
    if (k_ != cols_.size())
      throw std::logic_error("a row of " + std::to_string(k_) + " fields, the schema has " +
                             std::to_string(cols_.size()) + " columns");
    out_ += '\n';
  }

 private:
  const Column& column() const {
    if (k_ >= cols_.size()) throw std::logic_error("a field beyond the schema's columns");
    return *cols_[k_];
  }
  [[noreturn]] static void mismatch(const Column& c, std::string_view what) {
    throw std::logic_error("column " + std::string(c.name) + " (" + std::string(results::type_name(c.type)) +
                           ", missing " + std::string(results::missing_name(c.missing)) + ") written as " +
                           std::string(what));
  }
  Row& next(Type type, const std::string& text) {
    const Column& c = column();
    if (c.type != type) mismatch(c, results::type_name(type));
    return raw(text);
  }
  Row& raw(std::string_view s) {
    if (k_ > 0) out_ += ',';
    ++k_;
    out_ += s;
    return *this;
  }

  std::string& out_;
  const std::vector<const Column*>& cols_;
  std::size_t k_ = 0;
};

// Rows formatted a block at a time.
constexpr std::size_t kRowsPerBlock = 512;

// Rows 0..n-1 of a file, each formed by row(text, k) from data that is only
// read: blocks of kRowsPerBlock rows are formed in parallel (blocks_in_order),
// each into a text of its own, and the texts go to the file in row order. The
// bytes are those of forming the rows one after the other; the texts waiting
// stay a few hundred kilobytes.
template <class FormRow>
void csv_rows(CsvOut& out, Workers& workers, std::size_t n, const FormRow& row) {
  blocks_in_order<std::string>(
      workers, n, kRowsPerBlock,
      [&row](std::size_t first, std::size_t last, std::string& text) {
        text.clear();
        for (std::size_t k = first; k < last; ++k) row(text, k);
      },
      [&out](std::size_t, const std::string& text) {
        out.text() += text;
        out.row_done();
      });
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
  results::Sets sets;
  sets.extended = t.extended();
  const FileColumns cols("legislators.csv", sets);
  out.text() += cols.header;
  // Standard errors of a row exist where the variance terms of its path are
  // kept (degree 0 or 1) and his path was estimated in the pass.
  const bool with_se = s.ndeg == 0 || s.ndeg == 1;
  const auto nrows = static_cast<std::size_t>(std::max(s.nlegtot, 0));
  csv_rows(out, workers, nrows, [&](std::string& text, std::size_t row) {
    const int i = static_cast<int>(row) + 1;
    Row r(text, cols);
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
    if (sets.extended) {
      // The degree shown in paths.csv of the row's member, when his path
      // was estimated in the pass.
      if (estimated) {
        r.i(at1(t.paths(), u).degree);
      } else {
        r.na();
      }
      const double x1 = static_cast<double>(s.xleg(i, 1));
      const double x2 = s.ns == 2 ? static_cast<double>(s.xleg(i, 2)) : std::nan("");
      if (std::isfinite(x1)) {
        r.flag(results::at_bound(x1, x2));
      } else {
        r.na();
      }
      const MemberInfo* m = t.members().find(s.lcong(i), s.id(i));
      if (m != nullptr && !m->chamber.empty()) {
        r.t(m->chamber);
      } else {
        r.na();
      }
    }
    r.end();
  });
}

void paths_csv(CsvOut& out, const Store& s, const TidyCollector& t, Workers& workers) {
  results::Sets sets;
  sets.extended = t.extended();
  const FileColumns cols("paths.csv", sets);
  out.text() += cols.header;
  // In ascending id order, as the time-path file.
  std::vector<const PathRow*> rows;
  for (const PathRow& p : t.paths())
    if (p.set && p.row != 0) rows.push_back(&p);
  std::sort(rows.begin(), rows.end(), [](const PathRow* a, const PathRow* b) { return a->id < b->id; });
  csv_rows(out, workers, rows.size(), [&](std::string& text, std::size_t k) {
    const PathRow& p = *rows[k];
    Row r(text, cols);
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
    if (sets.extended) {
      const MemberInfo* m = t.members().find(s.lcong(p.row), s.id(p.row));
      if (m != nullptr && !m->chamber.empty()) {
        r.t(m->chamber);
      } else {
        r.na();
      }
    }
    r.end();
  });
}

void rollcalls_csv(CsvOut& out, const Store& s, const TidyCollector& t, Workers& workers) {
  // The import's descriptions, only when it wrote them.
  const RollcallDescriptions& desc = t.descriptions();
  results::Sets sets;
  sets.extended = t.extended();
  sets.described = desc.loaded();
  const FileColumns cols("rollcalls.csv", sets);
  out.text() += cols.header;
  const auto& rows = t.rollcalls();
  csv_rows(out, workers, rows.size(), [&](std::string& text, std::size_t q) {
    const RollcallRow& c = rows[q];
    if (!c.set) return;
    const int j = static_cast<int>(q) + 1;
    Row r(text, cols);
    r.i(t.pass()).i(s.rccong(j)).i(s.rcnum(j)).i(c.jj).f(s.spr(j, 1)).f(s.mid(j, 1));
    if (s.ns == 2) {
      r.f(s.spr(j, 2)).f(s.mid(j, 2));
    } else {
      r.na().na();
    }
    r.i(c.nyea).i(c.nnay).i(c.nmiss).flag(c.estimated);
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
    if (sets.extended) {
      const std::string_view chamber = desc.chamber(s.rccong(j), s.rcnum(j), c.jj);
      if (chamber.empty()) {
        r.na();
      } else {
        r.t(chamber);
      }
    }
    r.end();
  });
}

void fit_csv(CsvOut& out, const TidyCollector& t) {
  const FileColumns cols("fit.csv", results::Sets{});
  out.text() += cols.header;
  for (const FitRow& f : t.fits()) {
    Row r(out.text(), cols);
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
