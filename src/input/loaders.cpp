// The whole load: the three loaders in order, then the checks of the range
// estimated and of the legislators' service, and the start-coordinate
// warnings.
#include <algorithm>
#include <string>
#include <vector>

#include "codec/control_file.hpp"
#include "input/input.hpp"
#include "store/store.hpp"

namespace kestal {

namespace {

void check_service(const Store& st) {
  // The legislator estimation holds at most 99 served congresses per legislator.
  for (int u = 1; u <= st.nuid(); ++u) {
    int nserv = 0;
    for (int c = std::max(st.nfirst, 1); c <= std::min(st.nlast, st.maxcong()); ++c)
      nserv += st.rowof_uid(u, c) != 0;
    if (nserv > kMaxServed) {
      int idv = 0;
      for (int i = 1; i <= st.nlegtot && idv == 0; ++i)
        if (st.uid_of(st.id(i)) == u) idv = st.id(i);
      fail("legislator " + std::to_string(idv) + " serves " + std::to_string(nserv) + " congresses in " +
           std::to_string(st.nfirst) + "-" + std::to_string(st.nlast) + "; a time path holds at most " +
           std::to_string(kMaxServed));
    }
  }
}

// The congresses estimated must hold legislator rows: a range without any
// would run every pass on nothing and end as if it had estimated something.
// A range that runs past the last congress of the data is worth a warning.
void check_range(const Store& st, const InFile& legfile, const WarningSink& warnings) {
  int rows = 0;
  for (int i = 1; i <= st.nlegtot; ++i) rows += st.lcong(i) >= st.nfirst && st.lcong(i) <= st.nlast;
  const std::string range = std::to_string(st.nfirst) + "-" + std::to_string(st.nlast);
  // Rows stand in ascending congress order, so the data ends at the last row.
  const int last = st.nlegtot > 0 ? st.lcong(st.nlegtot) : 0;
  const codec::RecordFormat& line9 = codec::RunParameters::format();
  const codec::Columns first = line9.columns(codec::RunParameters::kNfirst),
                       last_col = line9.columns(codec::RunParameters::kNlast);
  const codec::Columns both{first.first, last_col.last() - first.first + 1};
  if (rows == 0) {
    std::string held = "none";
    if (st.nlegtot > 0)
      held = "rows of congresses " + std::to_string(st.lcong(1)) + "-" + std::to_string(last);
    fail("KESTALSTART.DAT, line 9, " + both.text() + ": the congresses estimated, " + range +
         ", hold no legislator row (the legislator file " + legfile.name() + " holds " + held + ")");
  }
  if (st.nlast > last) {
    warnings("KESTALSTART.DAT, line 9, " + last_col.text() + ": the congresses estimated, " + range +
             ", run past the data: the legislator file " + legfile.name() + " ends at congress " +
             std::to_string(last));
  }
}

}  // namespace

void load_all(Store& st, Files& files, InputFiles& in) {
  load_congresses(st, files, in.congress);
  load_rollcalls(st, files, in.rcstart, in.rcvotes);
  load_legislators(st, files, in.legfile, in.legvotes);
  check_range(st, in.legfile, files.warn);
  check_service(st);
  const std::size_t n = to_size(st.nlegtot);
  for (const std::string& w :
       start_coordinate_warnings(st.ns, st.nfirst, st.nlast, {st.lcong.data(), n}, {st.id.data(), n},
                                 {st.xleg.col(1), n}, {st.xleg.col(2), n}))
    files.warn(w);
}

}  // namespace kestal
