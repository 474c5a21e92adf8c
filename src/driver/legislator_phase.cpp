#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/phases.hpp"
#include "driver/slot.hpp"
#include "legislator/legislator.hpp"
#include "parallel/lines_in_order.hpp"
#include "records/interrupt.hpp"
#include "records/records.hpp"
#include "report/report.hpp"
#include "store/store.hpp"

namespace kestal {

namespace {

// What one legislator gives the ordered replay: his part of the phase's
// summary, his rows at the estimate, his variance terms (when `set_varc`)
// and his row of the tidy paths (when `path.set`).
struct LegItem {
  int nserv = 0;
  long long nvote = 0;
  std::array<real, 4> lldeg{};
  bool set_varc = false;
  std::array<real, 6> varc{};  // varc(id, 1..6)
  PathRow path;
  std::vector<LegRowFit> rows;  // capacity kept from one window to the next
};

// What one thread keeps from one legislator to the next: estimate_legislator's
// results (his rows among them), its working storage and its notes, and the
// coefficient copy, on cache lines of its own (the threads' storage lies side
// by side in one vector, and the evaluations write its fixed arrays).
struct alignas(64) LegWork {
  LegislatorEstimate r;
  LegislatorScratch scratch;
  LegislatorNotes notes;
  Mat1<real> coef{5, kMaxDims};
};

// Estimates legislator v (who serves nserv congresses of the range, the last
// in row lastrow): the time path, its records into the slot (`files` names
// their files, nothing is written to them here). Reads the store only; his
// rows are left in w.r.rows, the rest is returned.
void legislator_item(const Store& st, Files& files, int v, int nserv, int lastrow, LegWork& w, Slot& slot,
                     LegItem& out, bool keep_orders) {
  const int ns = st.ns;
  const int ndeg = st.ndeg;
  LegislatorEstimate& r = w.r;
  Mat1<real>& coef = w.coef;
  try {
    estimate_legislator(st, v, r, w.scratch, w.notes, keep_orders);
  } catch (const Stop&) {
    for (const std::string& warning : w.notes.warnings) slot.warning(warning);  // those before the stop
    throw;
  }
  for (const std::string& line : w.notes.lines) {
    slot.line(files.console, line);
    slot.line(files.log, line);
  }
  for (const std::string& warning : w.notes.warnings) slot.warning(warning);
  out.nserv = nserv;
  out.nvote = r.nvote;
  out.lldeg = r.lldeg;
  // The degree shown: 0 below five congresses, else the smaller of ndeg and nserv - 4.
  // (With ndeg outside 0-3 nothing is written; m stays a valid degree all the same.)
  const int m = nserv < 5 ? 0 : std::clamp(std::min(ndeg, nserv - 4), 0, 3);
  const Mat1<real>& cov = at0(r.cov, m);
  for (int j = 1; j <= 5; ++j)
    for (int d = 1; d <= kMaxDims; ++d) coef(j, d) = r.coef(j, d);
  if (ndeg >= 0 && ndeg <= 3) {
    const real gm = gmp(at0(r.lldeg, m), r.nvote);
    std::array<ext, kMaxParams> se{};  // standard errors of the path, for both files
    const std::span<ext> ses(se.data(), to_size((m + 1) * ns));
    for (std::string& warning : cov_std_errors(cov, m, ns, v, ses)) slot.warning(std::move(warning));
    slot.line(files.path, path_header(nserv, r.nvote, v, st.state(lastrow), ndeg, chars(st.stname(lastrow)),
                                      st.party(lastrow), chars(st.vname(lastrow)), gm, coef, m, ns));
    slot.line(files.path, path_se_line(ses));
    if (ndeg <= 1) slot.line(files.path, path_cov_line(cov, m, ns));
    out.path = path_row(st, v, PathFit{m, r.nvote, gm}, coef, ses);
    out.path.set = true;
  }
  if (ndeg == 0 || ndeg == 1) {
    // Variance terms per dimension d: var(constant), var(linear) and their
    // covariance, at parameters (j - 1) ns + d of order j. Elements outside
    // the leading (m+1)ns block, the linear terms of degree 0 and the second
    // dimension in one, are 0.
    const int np = (m + 1) * ns;
    const auto cv = [&](int p, int q) { return p <= np && q <= np ? cov(p, q) : 0.0f; };
    out.set_varc = true;
    for (int d = 1; d <= kMaxDims; ++d) {
      const int c0 = d, c1 = ns + d;  // the constant and the linear term of dimension d
      const bool dim = d <= ns, lin = dim && m >= 1;
      const auto k = to_size(3 * d - 3);  // varc(v, 3d - 2) at index 3d - 3
      out.varc[k] = dim ? cv(c0, c0) : 0.0f;
      out.varc[k + 1] = lin ? cv(c1, c1) : 0.0f;
      out.varc[k + 2] = lin ? cv(c0, c1) : 0.0f;
    }
  }
}

// A legislator of the phase: his id, congresses served, last row.
struct Served {
  int id, nserv, lastrow;
};

// Legislators estimated between two writes of their records.
constexpr std::size_t kWindow = 2048;

}  // namespace

long long legislator_phase(Run& run) {
  Store& st = run.st;
  long long nuniq = 0, nge5 = 0, nge6 = 0, nge7 = 0, nvtot = 0;
  std::array<ext, 4> sll{};
  const int clo = std::max(st.nfirst, 1);
  const int chi = std::min(st.nlast, st.maxcong());
  // Identification numbers in ascending order; only those with a row can serve.
  std::vector<Served> items;
  for (int v = 1; v <= kMaxId; ++v) {
    if (!st.indexed() || st.uid_of(v) == 0) continue;
    int nserv = 0, lastrow = 0;
    for (int c = clo; c <= chi; ++c) {
      const int i = st.rowof(v, c);
      if (i != 0) {
        ++nserv;
        lastrow = i;
      }
    }
    if (nserv > 0) items.push_back(Served{v, nserv, lastrow});
  }

  // The legislators a window at a time, so that the slots waiting to be
  // written stay few.
  std::vector<LegWork> work(to_size(run.workers.size()));
  std::vector<Slot> slots(std::min(items.size(), kWindow));
  std::vector<LegItem> results(slots.size());
  const Store& rst = st;
  for (std::size_t first = 0; first < items.size(); first += kWindow) {
    const std::size_t n = std::min(kWindow, items.size() - first);
    run.workers.for_each(n, [&](std::size_t q, int w) {
      const Served& v = items[first + q];
      LegWork& scratch = at0(work, w);
      LegItem& item = results[q];
      std::vector<LegRowFit> keep = std::move(item.rows);
      item = LegItem{};
      item.rows = std::move(keep);
      item.rows.clear();
      slots[q].run([&] {
        stop_if_interrupted();
        legislator_item(rst, run.files, v.id, v.nserv, v.lastrow, scratch, slots[q], item,
                        run.options.keep_orders);
        const LegRows& r = scratch.r.rows;
        item.rows.assign(r.rows.begin(), r.rows.begin() + r.n);
      });
      run.progress.advance();
    });
    // In id order: the records, then his rows, variance terms and path row
    // into the store and the tidy results.
    for (std::size_t q = 0; q < n; ++q) {
      slots[q].replay(run.files.warn);
      const LegItem& k = results[q];
      const int id = items[first + q].id;
      store_rows(st, k.rows);
      if (k.set_varc)
        for (int e = 1; e <= 6; ++e) st.varc(id, e) = at1(k.varc, e);
      if (k.path.set) run.tidy.add_path(st.uid_of(id), k.path);
      ++nuniq;
      nge5 += k.nserv >= 5;
      nge6 += k.nserv >= 6;
      nge7 += k.nserv >= 7;
      nvtot += k.nvote;
      for (int m = 0; m <= 3; ++m) at0(sll, m) += static_cast<ext>(at0(k.lldeg, m));
    }
  }
  run.progress.end_phase();
  const std::string summary = legislator_summary(nuniq, nge5, nge6, nge7, nvtot, sll);
  run.files.log.line(summary);
  run.files.console.line(summary);
  return nvtot;
}

void legislator_results(Run& run, long long nvtot) {
  const Store& st = run.st;
  Files& files = run.files;
  ext sla = 0, slb = 0;
  for (int i = 1; i <= st.nlegtot; ++i) {
    sla += static_cast<ext>(st.llleg(i, 1));
    slb += static_cast<ext>(st.llleg(i, 2));
  }
  // The records are formed in parallel and written in row order.
  const auto record = [&st](std::size_t k) {
    const int i = static_cast<int>(k) + 1;
    RowRecord r;
    r.lcong = st.lcong(i);
    r.id = st.id(i);
    r.state = st.state(i);
    r.dist = st.dist(i);
    r.party = st.party(i);
    r.stname = chars(st.stname(i));
    r.vname = chars(st.vname(i));
    r.x = {st.xleg(i, 1), st.xleg(i, 2)};
    r.ll = {st.llleg(i, 1), st.llleg(i, 2)};
    r.nv = {st.nvleg(i, 1), st.nvleg(i, 2), st.nvleg(i, 3), st.nvleg(i, 4)};
    r.gmp = {gmp(st.llleg(i, 1), st.nvleg(i, 1)), gmp(st.llleg(i, 2), st.nvleg(i, 2))};
    if (st.ns == 1) return row_record_1d(r);
    const ext t = static_cast<ext>(st.xleg(i, 3));
    const int v = st.id(i);
    const std::array<real, 6> vt{st.varc(v, 1), st.varc(v, 2), st.varc(v, 3),
                                 st.varc(v, 4), st.varc(v, 5), st.varc(v, 6)};
    r.errors = row_errors(vt, t);
    return row_record_2d(r);
  };
  lines_in_order(run.workers, static_cast<std::size_t>(std::max(st.nlegtot, 0)), record,
                 [&files](std::size_t, const std::string& line) { files.legres.line(line); });
  const std::string totals = totals_line(nvtot, sla, slb);
  files.log.line(totals);
  files.console.line(totals);
}

}  // namespace kestal
