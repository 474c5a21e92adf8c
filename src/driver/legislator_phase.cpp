#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <vector>

#include "driver/interrupt.hpp"
#include "driver/phases.hpp"
#include "driver/slot.hpp"
#include "legislator/legislator.hpp"
#include "records/records.hpp"
#include "report/report.hpp"
#include "store/store.hpp"

namespace kestal {

namespace {

template <std::size_t N>
std::string_view chars(const std::array<char, N>& a) {
  return std::string_view(a.data(), N);
}

// What one legislator adds to the phase's summary.
struct LegCounts {
  int nserv = 0;
  long long nvote = 0;
  std::array<real, 4> lldeg{};
};

// Scratch of one thread: xint's results and the coefficient copy.
struct LegWork {
  XintResult r;
  Mat1<real> coef{5, kMaxDims};
};

// Estimates legislator v (who serves nserv congresses of the range, the last
// in row lastrow): the time path, its records into the slot, his variance
// terms. Writes only his rows and his variance terms.
void legislator_item(Run& run, int v, int nserv, int lastrow, LegWork& w, Slot& slot, LegCounts& out) {
  Store& st = run.st;
  Files& files = run.files;
  const int ns = st.ns;
  const int ndeg = st.ndeg;
  XintResult& r = w.r;
  Mat1<real>& coef = w.coef;
  xint(st, v, st.nfirst, st.nlast, ndeg, st.tab, r);
  for (const std::string& line : r.messages) {
    slot.line(files.console, line);
    slot.line(files.log, line);
  }
  out.nserv = nserv;
  out.nvote = r.nvote;
  out.lldeg = r.lldeg;
  // The degree shown: 0 below five congresses, else the smaller of ndeg and nserv - 4.
  // (With ndeg outside 0-3 nothing is written; m stays a valid degree all the same.)
  const int m = nserv < 5 ? 0 : std::clamp(std::min(ndeg, nserv - 4), 0, 3);
  const Mat1<real>& cov = r.cov[static_cast<std::size_t>(m)];
  for (int j = 1; j <= 5; ++j)
    for (int d = 1; d <= kMaxDims; ++d) coef(j, d) = r.coef(j, d);
  if (ndeg >= 0 && ndeg <= 3) {
    const real gm = gmp(r.lldeg[static_cast<std::size_t>(m)], r.nvote);
    std::array<ext, kMaxParams> se{};  // standard errors of the path, for both files
    const std::span<ext> ses(se.data(), static_cast<std::size_t>((m + 1) * ns));
    cov_std_errors(cov, m, ns, v, ses);
    slot.line(files.path, path_header(nserv, r.nvote, v, st.state(lastrow), ndeg, chars(st.stname(lastrow)),
                                      st.party(lastrow), chars(st.vname(lastrow)), gm, coef, m, ns));
    slot.line(files.path, path_se_line(ses));
    if (ndeg <= 1) slot.line(files.path, path_cov_line(cov, m, ns));
    run.tidy.add_path(st.uid_of(v), path_row(st, v, m, r.nvote, gm, coef, ses));
  }
  if (ndeg == 0 || ndeg == 1) {
    // Variance terms per dimension d: var(constant), var(linear) and their
    // covariance, at parameters (j - 1) ns + d of order j. Elements outside
    // the leading (m+1)ns block, the linear terms of degree 0 and the second
    // dimension in one, are 0.
    const int np = (m + 1) * ns;
    const auto cv = [&](int p, int q) { return p <= np && q <= np ? cov(p, q) : 0.0f; };
    for (int d = 1; d <= kMaxDims; ++d) {
      const int c0 = d, c1 = ns + d;  // the constant and the linear term of dimension d
      const bool dim = d <= ns, lin = dim && m >= 1;
      st.varc(v, 3 * d - 2) = dim ? cv(c0, c0) : 0.0f;
      st.varc(v, 3 * d - 1) = lin ? cv(c1, c1) : 0.0f;
      st.varc(v, 3 * d) = lin ? cv(c0, c1) : 0.0f;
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
  const int chi = std::min(st.nlast, st.maxcong);
  // Identification numbers in ascending order; only those with a row can serve.
  std::vector<Served> items;
  for (int v = 1; v <= kMaxId; ++v) {
    if (st.uid_of.size() == 0 || st.uid_of(v) == 0) continue;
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
  std::vector<LegWork> work(static_cast<std::size_t>(run.workers.size()));
  std::vector<Slot> slots(std::min(items.size(), kWindow));
  std::vector<LegCounts> counts(slots.size());
  for (std::size_t first = 0; first < items.size(); first += kWindow) {
    const std::size_t n = std::min(kWindow, items.size() - first);
    run.workers.for_each(n, [&](std::size_t q, int w) {
      const Served& v = items[first + q];
      slots[q].run([&] {
        stop_if_interrupted();
        legislator_item(run, v.id, v.nserv, v.lastrow, work[static_cast<std::size_t>(w)], slots[q],
                        counts[q]);
      });
      run.progress.advance();
    });
    for (std::size_t q = 0; q < n; ++q) {
      slots[q].replay();
      const LegCounts& k = counts[q];
      ++nuniq;
      nge5 += k.nserv >= 5;
      nge6 += k.nserv >= 6;
      nge7 += k.nserv >= 7;
      nvtot += k.nvote;
      for (int m = 0; m <= 3; ++m)
        sll[static_cast<std::size_t>(m)] += static_cast<ext>(k.lldeg[static_cast<std::size_t>(m)]);
    }
  }
  run.progress.end_phase();
  const std::string summary = legislator_summary(nuniq, nge5, nge6, nge7, nvtot, sll);
  run.files.log.line(summary);
  run.files.console.line(summary);
  return nvtot;
}

void legislator_results(Run& run, long long nvtot) {
  Store& st = run.st;
  Files& files = run.files;
  ext sla = 0, slb = 0;
  for (int i = 1; i <= st.nlegtot; ++i) {
    sla += static_cast<ext>(st.llleg(i, 1));
    slb += static_cast<ext>(st.llleg(i, 2));
    const real g1 = gmp(st.llleg(i, 1), st.nvleg(i, 1));
    const real g2 = gmp(st.llleg(i, 2), st.nvleg(i, 2));
    const std::array<int, 4> nv{st.nvleg(i, 1), st.nvleg(i, 2), st.nvleg(i, 3), st.nvleg(i, 4)};
    if (st.ns == 1) {
      files.legres.line(row_record_1d(st.lcong(i), st.id(i), st.state(i), st.dist(i), chars(st.stname(i)),
                                      st.party(i), chars(st.vname(i)), st.xleg(i, 1), st.llleg(i, 1),
                                      st.llleg(i, 2), nv, g1, g2));
    } else {
      const ext t = static_cast<ext>(st.xleg(i, 3));
      const int v = st.id(i);
      const std::array<real, 6> vt{st.varc(v, 1), st.varc(v, 2), st.varc(v, 3),
                                   st.varc(v, 4), st.varc(v, 5), st.varc(v, 6)};
      const RowErrors e = row_errors(vt, t);
      files.legres.line(row_record_2d(st.lcong(i), st.id(i), st.state(i), st.dist(i), chars(st.stname(i)),
                                      st.party(i), chars(st.vname(i)), st.xleg(i, 1), st.xleg(i, 2), e.e1,
                                      e.e2, e.s1sq, e.s2sq, st.llleg(i, 1), st.llleg(i, 2), nv, g1, g2));
    }
  }
  const std::string totals = totals_line(nvtot, sla, slb);
  files.log.line(totals);
  files.console.line(totals);
}

}  // namespace kestal
