// Records of the legislator phase: the time-path header with its
// standard-error and covariance lines, and the row records.
#include <array>
#include <cassert>

#include "records/layout.hpp"
#include "records/stop.hpp"
#include "report/record_values.hpp"
#include "report/report.hpp"
#include "store/arrays.hpp"

namespace kestal {

using report_detail::RecordValues;

std::string path_header(int nserv, int nvote, int id, int state, int ndeg, std::string_view stname, int party,
                        std::string_view vname, real gm, const Mat1<real>& coef, int m, int ns) {
  static const Layout layout("(I3,I8,I6,I3,I2,1X,7A1,1X,I4,1X,11A1,40F7.3)");
  RecordValues v;
  // Each name must fill its whole run of A1 items: the writer spreads one string over them, so a
  // short name would leave an A1 item to meet the next number and abort.
  v.i(nserv).i(nvote).i(id).i(state).i(ndeg).name(stname, 7).i(party).name(vname, 11).f(gm);
  // Row by row of coef: m = 1, ns = 2 prints coef(1,1), coef(1,2), coef(2,1), coef(2,2), from
  // column 55 on, after 47 columns of identification and 7 of gm.
  for (int j = 1; j <= m + 1; ++j)
    for (int d = 1; d <= ns; ++d) v.f(coef(j, d));
  return write_record(layout, v.view());
}

// Degree 3 in two dimensions has 8 parameters; the layout has room for 40.
static constexpr int kMaxPathParams = 40;

std::string path_se_line(const Mat1<real>& cov, int m, int ns, int id) {
  static const Layout layout("(54X,40F7.3)");
  const int np = (m + 1) * ns;
  assert(np <= kMaxPathParams);
  std::array<ext, kMaxPathParams> se{};
  // Goes straight to standard error, so only the thread that owns the output order may call this
  // overload.
  for (const std::string& w : cov_std_errors(cov, m, ns, id, se)) warn(w);
  return path_se_line(std::span<const ext>(se.data(), to_size(np)));
}

// An empty span gives an empty line, since the 54 blanks are written only when a value follows.
std::string path_se_line(std::span<const ext> se) {
  static const Layout layout("(54X,40F7.3)");
  assert(se.size() <= to_size(kMaxPathParams));
  RecordValues v;
  for (const ext e : se) v.f(e);
  return write_record(layout, v.view());
}

std::string path_cov_line(const Mat1<real>& cov, int m, int ns) {
  static const Layout layout("(54X,40F7.3)");
  const int np = (m + 1) * ns;
  // The whole square must fit the 40 fields, so np is at most 6 (36 values); 7 would need 49.
  assert(np * np <= kMaxPathParams);
  RecordValues v;
  for (int p = 1; p <= np; ++p)
    for (int q = 1; q <= np; ++q) v.f(cov(p, q));
  return write_record(layout, v.view());
}

std::string row_record_1d(const RowRecord& r) {
  static const Layout layout("(I4,I6,I3,I2,1X,7A1,1X,I4,1X,11A1,F7.3,2F12.5,4I5,2F7.3)");
  RecordValues v;
  v.i(r.lcong).i(r.id).i(r.state).i(r.dist).name(r.stname, 7).i(r.party).name(r.vname, 11);
  // Only the first coordinate is printed; x[1] and errors are ignored even when set.
  v.f(r.x[0]).f(r.ll[0]).f(r.ll[1]);
  for (int n : r.nv) v.i(n);
  v.f(r.gmp[0]).f(r.gmp[1]);
  return write_record(layout, v.view());
}

std::string row_record_2d(const RowRecord& r) {
  static const Layout layout("(I4,I6,I3,I2,1X,7A1,1X,I4,1X,11A1,6F7.3,2F12.5,4I5,2F7.3)");
  RecordValues v;
  v.i(r.lcong).i(r.id).i(r.state).i(r.dist).name(r.stname, 7).i(r.party).name(r.vname, 11);
  // Both coordinates precede the errors, so they end at column 54 (40 + 2 * 7).
  v.f(r.x[0]).f(r.x[1]).f(r.errors.e1).f(r.errors.e2).f(r.errors.s1sq).f(r.errors.s2sq);
  v.f(r.ll[0]).f(r.ll[1]);
  for (int n : r.nv) v.i(n);
  v.f(r.gmp[0]).f(r.gmp[1]);
  return write_record(layout, v.view());
}

}  // namespace kestal
