#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "driver/phases.hpp"
#include "legislator/legislator.hpp"
#include "progress/progress.hpp"
#include "records/records.hpp"
#include "report/report.hpp"
#include "store/store.hpp"
#include "tidy/tidy.hpp"

namespace kestal {

namespace {

// Totals of the legislator phase, read by the results step of the same pass.
long long g_nvtot = 0;

template <std::size_t N>
std::string_view chars(const std::array<char, N>& a) {
  return std::string_view(a.data(), N);
}

}  // namespace

void legislator_phase(TidyCollector* tidy, Progress* progress) {
  const int ns = st.ns;
  const int ndeg = st.ndeg;
  long long nuniq = 0, nge5 = 0, nge6 = 0, nge7 = 0, nvtot = 0;
  std::array<ext, 4> sll{};
  static XintResult r;
  static Mat1<real> coef(5, kMaxDims);
  const int clo = std::max(st.nfirst, 1);
  const int chi = std::min(st.nlast, st.maxcong);
  // Identification numbers in ascending order; only those with a row can serve.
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
    if (nserv == 0) continue;
    ++nuniq;
    nge5 += nserv >= 5;
    nge6 += nserv >= 6;
    nge7 += nserv >= 7;
    xint(v, st.nfirst, st.nlast, ndeg, st.tab, r);
    nvtot += r.nvote;
    for (int m = 0; m <= 3; ++m) sll[static_cast<std::size_t>(m)] += r.lldeg[static_cast<std::size_t>(m)];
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
      files.path.line(path_header(nserv, r.nvote, v, st.state(lastrow), ndeg, chars(st.stname(lastrow)),
                                  st.party(lastrow), chars(st.vname(lastrow)), gm, coef, m, ns));
      files.path.line(path_se_line(ses));
      if (ndeg <= 1) files.path.line(path_cov_line(cov, m, ns));
      if (tidy) tidy->add_path(st.uid_of(v), path_row(st, v, m, r.nvote, gm, coef, ses));
    }
    if (ndeg == 0 || ndeg == 1) {
      // Variance terms in the parameter order constants (dims 1, 2), then
      // linear terms (dims 1, 2).
      // Elements outside the leading (m+1)ns block are 0.
      const int np = (m + 1) * ns;
      const auto cv = [&](int p, int q) { return p <= np && q <= np ? cov(p, q) : 0.0f; };
      if (m == 0) {
        st.varc(v, 1) = cv(1, 1);
        st.varc(v, 2) = 0;
        st.varc(v, 3) = 0;
        st.varc(v, 4) = cv(2, 2);
        st.varc(v, 5) = 0;
        st.varc(v, 6) = 0;
      } else {
        st.varc(v, 1) = cv(1, 1);
        st.varc(v, 2) = cv(3, 3);
        st.varc(v, 3) = cv(1, 3);
        st.varc(v, 4) = cv(2, 2);
        st.varc(v, 5) = cv(4, 4);
        st.varc(v, 6) = cv(2, 4);
      }
    }
    if (progress) progress->advance();
  }
  if (progress) progress->end_phase();
  const std::string summary = legislator_summary(nuniq, nge5, nge6, nge7, nvtot, sll);
  files.log.line(summary);
  files.console.line(summary);
  g_nvtot = nvtot;
}

void legislator_results() {
  ext sla = 0, slb = 0;
  for (int i = 1; i <= st.nlegtot; ++i) {
    sla += static_cast<ext>(st.llleg(i, 1));
    slb += static_cast<ext>(st.llleg(i, 2));
    const real g1 = gmp(st.llleg(i, 1), st.nvleg(i, 1));
    const real g2 = gmp(st.llleg(i, 2), st.nvleg(i, 2));
    const std::array<int, 4> nv{st.nvleg(i, 1), st.nvleg(i, 2), st.nvleg(i, 3), st.nvleg(i, 4)};
    if (st.ns == 1) {
      files.legres.line(row_record_1d(st.lcong(i), st.id(i), st.state(i), st.dist(i),
                                      chars(st.stname(i)), st.party(i), chars(st.vname(i)),
                                      st.xleg(i, 1), st.llleg(i, 1), st.llleg(i, 2), nv, g1, g2));
    } else {
      const ext t = static_cast<ext>(st.xleg(i, 3));
      const int v = st.id(i);
      const std::array<real, 6> vt{st.varc(v, 1), st.varc(v, 2), st.varc(v, 3),
                                   st.varc(v, 4), st.varc(v, 5), st.varc(v, 6)};
      const RowErrors e = row_errors(vt, t);
      files.legres.line(row_record_2d(st.lcong(i), st.id(i), st.state(i), st.dist(i),
                                      chars(st.stname(i)), st.party(i), chars(st.vname(i)),
                                      st.xleg(i, 1), st.xleg(i, 2), e.e1, e.e2, e.s1sq, e.s2sq,
                                      st.llleg(i, 1), st.llleg(i, 2), nv, g1, g2));
    }
  }
  const std::string totals = totals_line(g_nvtot, sla, slb);
  files.log.line(totals);
  files.console.line(totals);
}

}  // namespace kestal
