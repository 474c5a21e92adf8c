#include <algorithm>
#include <array>
#include <vector>

#include "cutting/cutting.hpp"
#include "cutting/plane_classify.hpp"
#include "driver/phases.hpp"
#include "driver/slot.hpp"
#include "likelihood/unit_circle.hpp"
#include "parallel/lines_in_order.hpp"
#include "parties/tally_parties.hpp"
#include "records/interrupt.hpp"
#include "records/records.hpp"
#include "report/report.hpp"
#include "rollcall/rollcall.hpp"
#include "store/store.hpp"

namespace kestal {

namespace {

// Dimensions of the coordinate vectors a roll call's estimate works on.
constexpr int kMaxNs = 2;

// Tally slots in the order of the tally record (yea at 2q, nay at 2q + 1).
enum TallySlot {
  kParty2 = 0,
  kParty1 = 1,
  kParty2Region0 = 2,
  kParty2Region1 = 3,
  kParty1Region0 = 4,
  kParty1Region1 = 5
};

// What one roll call adds to the phase's summary, and its row of the tidy
// results.
struct RcCounts {
  long long nrcv = 0, nscal = 0, ncast = 0, ncor1 = 0, ncor2 = 0, nmin = 0;
  int nmiss = 0, nyea = 0, nnay = 0;
  RollcallFit fit;
  RcCounts& operator+=(const RcCounts& o) {
    nrcv += o.nrcv;
    nscal += o.nscal;
    ncast += o.ncast;
    ncor1 += o.ncor1;
    ncor2 += o.ncor2;
    nmin += o.nmin;
    return *this;
  }
};

// The legislators of one congress as every roll call of it sees them.
struct CongressRows {
  int c = 0, nlc = 0, loff = 0, roff = 0;
  TallyParties parties;     // the two parties its tallies count apart
  Mat1<real> xcong;         // xcong(k, d): positions of the congress's rows
  std::vector<real> xsort;  // first coordinates, ascending
  std::vector<int> isort;   // the row k of each sorted position
};

// Scratch of one thread, on cache lines of its own: the scratch of the
// threads lies side by side in one vector, and the cut searches write into
// its fixed arrays all the time.
struct alignas(64) RcWork {
  std::vector<int> vcode, vsort;
  CutScratch cut;
};

// What one roll call gives the ordered replay: its counts, and the point
// that replaces spr(j) and mid(j) when `replace` is set.
struct RcItem {
  RcCounts counts;
  bool replace = false;
  std::array<real, kMaxNs> spr{}, mid{};
};

// The votes of roll call jj of congress cr.c: their counts and party
// tallies; the codes by row into w.vcode (1 yea, 6 nay, 0 not voting) and in
// the sorted order of the first coordinates into w.vsort.
struct RcTally {
  int nmiss = 0, nyea = 0, nnay = 0;
  Fixed1<int, 12> party;  // the tally record's counts, in its order
};

RcTally tally_votes(const Store& st, const CongressRows& cr, int jj, RcWork& w) {
  const int nlc = cr.nlc;
  RcTally tally;
  Fixed1<int, 12>& party = tally.party;
  std::vector<int>& vcode = w.vcode;
  std::vector<int>& vsort = w.vsort;
  vcode.assign(to_size(std::max(nlc, 1)), 0);
  vsort.resize(vcode.size());
  for (int k = 1; k <= nlc; ++k) {
    const int i = cr.loff + k;
    const std::size_t q = to_size(k - 1);
    const int lm = st.lmiss(i, jj);
    const int ly = st.lyea(i, jj);
    if (lm == 1) {
      ++tally.nmiss;
      continue;
    }
    const int nay = ly == 1 ? 0 : 1;  // offset within a tally pair
    if (ly == 1) {
      ++tally.nyea;
      vcode[q] = 1;
    } else {
      ++tally.nnay;
      vcode[q] = 6;
    }
    const int r = tally_region1(st.state(i)) ? 1 : 0;
    if (st.party(i) == cr.parties.party1) {
      ++party(1 + 2 * kParty1 + nay);
      ++party(1 + 2 * (r ? kParty1Region1 : kParty1Region0) + nay);
    }
    if (st.party(i) == cr.parties.party2) {
      ++party(1 + 2 * kParty2 + nay);
      ++party(1 + 2 * (r ? kParty2Region1 : kParty2Region0) + nay);
    }
  }
  for (int k = 1; k <= nlc; ++k) {
    at1(vsort, k) = at1(vcode, at1(cr.isort, k));
  }
  return tally;
}

// The cutting point (one dimension) or plane (two) of roll call jj, its
// start records into the slot, and on pass 1 the start values from it into
// tmid and tspr.
void cut_start(int ns, Files& files, const CongressRows& cr, int jj, const RcTally& tally, int pass,
               RcWork& w, Slot& slot, real* tmid, real* tspr) {
  const int c = cr.c;
  const int nlc = cr.nlc;
  if (ns == 1) {
    const CutResult a = best_cut_for_polarity(nlc, cr.xsort.data(), w.vsort.data(), 1, 6, w.cut);
    slot.line(files.start, start_record_1d(c, jj, nlc, a));
    const ext p1 = start_percent(a);
    const CutResult b = best_cut_for_polarity(nlc, cr.xsort.data(), w.vsort.data(), 6, 1, w.cut);
    slot.line(files.start, start_record_1d(c, jj, nlc, b));
    const ext p2 = start_percent(b);
    if (pass == 1) start_from_cutpoints(p1, p2, a.cut, b.cut, tspr[0], tmid[0]);
  } else {
    std::array<real, kMaxPlaneDims> start{};
    start[0] = 1.0f;
    CutPlane plane = cutting_plane(nlc, ns, cr.xcong, start.data(), w.vcode.data(), w.cut);
    for (std::string& warning : plane.warnings) slot.warning(std::move(warning));
    slot.line(files.start, cutplane_start_record(c, jj, tally.nyea, tally.nnay, plane, ns));
    if (pass == 1) start_from_cutplane(ns, plane, tmid, tspr);
  }
}

// Estimates roll call jj of congress cr.c: the report of a disagreement of
// the two vote files found there at load, its tallies, its start values and
// its estimate. Reads the store only; records go to the slot (`files` names
// their files, nothing is written to them here), the new point is returned.
RcItem rollcall_item(const Store& st, Files& files, const CongressRows& cr, int jj, int pass, RcWork& w,
                     Slot& slot) {
  static const Layout kMissMismatch("(' MISMATCH ON MISSING DATA',3I5)");
  static const Layout kYeaMismatch("(' MISMATCH ON NON-MISSING DATA',3I5)");
  const int ns = st.ns;
  const int c = cr.c;
  const int j = cr.roff + jj;
  const Store::VoteMismatch& bad = st.mismatch(c);
  if (bad.jj == jj) {
    stop(
        write_record(bad.on_missing ? kMissMismatch : kYeaMismatch,
                     {static_cast<long long>(c), static_cast<long long>(jj), static_cast<long long>(bad.k)}));
  }
  const RcTally tally = tally_votes(st, cr, jj, w);
  const int nyea = tally.nyea, nnay = tally.nnay;
  RcItem item;
  RcCounts& rc = item.counts;
  ++rc.nrcv;
  const int m = std::min(nyea, nnay);
  const int t = nyea + nnay;
  // A roll call without yea or nay votes keeps its values; a lopsided one
  // (minority share below the single-precision 0.025) gets spread and
  // midpoint 0; neither is estimated.
  if (t > 0 && static_cast<ext>(m) / static_cast<ext>(t) < static_cast<ext>(kMinorityShare)) {
    item.replace = true;  // spread and midpoint 0
  } else if (t > 0) {
    rc.nmin += m;
    ++rc.nscal;
    // The stored midpoint, pulled onto the unit circle.
    Fixed1<real, kMaxNs> tmid, tspr;
    tmid(1) = st.mid(j, 1);
    if (ns > 1) tmid(2) = st.mid(j, 2);
    onto_unit_circle(tmid.data(), ns);
    for (int d = 1; d <= ns; ++d) tspr(d) = st.spr(j, d);
    cut_start(ns, files, cr, jj, tally, pass, w, slot, tmid.data(), tspr.data());
    const std::span<const real> tsp = tspr.first(ns);
    const std::span<const real> tmp = tmid.first(ns);
    const RollCall call{&st, c, jj, cr.nlc, cr.loff};
    const RcKernelFit f0 = rollcall_loglik(call, tmid.data(), tspr.data());
    const Counts& k0 = f0.counts;
    slot.line(files.rcest, kernel_record(c, jj, nyea, nnay, k0, gmp(f0.loglik, f0.nv), tsp, tmp));
    const RcEstimate est = estimate_rollcall(call, tmid.data(), tspr.data());
    const Counts& k1 = est.counts;
    item.replace = true;
    for (int d = 1; d <= ns; ++d) {
      at1(item.mid, d) = tmid(d);
      at1(item.spr, d) = tspr(d);
    }
    const real gm = gmp(est.loglik, est.nv);
    slot.line(files.rcest, estimate_record(k1, gm, tsp, tmp));
    rc.fit = RollcallFit{true, k0.ncorr, k1.ncorr, est.nv, gm};
    rc.ncor1 += k0.ncorr;
    rc.ncor2 += k1.ncorr;
    rc.ncast += t;
  }
  slot.line(files.tally,
            tally_record(c, jj, tally.nmiss, nyea, nnay, std::span<const int, 12>(tally.party.data(), 12)));
  rc.nmiss = tally.nmiss;
  rc.nyea = nyea;
  rc.nnay = nnay;
  return item;
}

}  // namespace

void rollcall_phase(Run& run, int pass) {
  Store& st = run.st;
  Files& files = run.files;
  const int ns = st.ns;
  RcCounts total;
  // Offsets of the rows and roll calls of the congresses below nfirst.
  const int cfirst = std::clamp(st.nfirst, 1, kMaxCongress + 1);
  int loff = st.loff(cfirst);
  int roff = st.roff(cfirst);

  static const Layout kRcMismatch("(' MISMATCH ON ROLL CALL NUMBERS',3I5)");

  std::vector<RcWork> work(to_size(run.workers.size()));
  std::vector<Slot> slots;
  std::vector<RcItem> items;
  CongressRows cr;
  for (int c = st.nfirst; c <= st.nlast; ++c) {
    const int nlc = st.nlegc(c);
    const int nrc = st.nrcc(c);
    if (st.kcong(c, 2) != nrc) {
      stop(write_record(kRcMismatch, {static_cast<long long>(c), static_cast<long long>(st.kcong(c, 2)),
                                      static_cast<long long>(nrc)}));
    }
    const int nitems = st.kcong(c, 2);
    if (nitems > 0) {
      // The rows as every roll call of the congress sees them; the sort of
      // the first coordinates is the same for all of them.
      cr.c = c;
      cr.nlc = nlc;
      cr.loff = loff;
      cr.roff = roff;
      cr.parties = tally_parties(c, st.nlast);
      cr.xcong.assign(std::max(nlc, 1), ns);
      cr.xsort.assign(to_size(std::max(nlc, 1)), 0.0f);
      cr.isort.assign(cr.xsort.size(), 0);
      for (int k = 1; k <= nlc; ++k) {
        const std::size_t q = to_size(k - 1);
        cr.isort[q] = k;
        for (int d = 1; d <= ns; ++d) cr.xcong(k, d) = st.xleg(loff + k, d);
        cr.xsort[q] = st.xleg(loff + k, 1);
      }
      rsort(cr.xsort.data(), nlc, cr.isort.data());

      slots.clear();
      slots.resize(to_size(nitems));
      items.assign(to_size(nitems), RcItem{});
      const Store& rst = st;
      run.workers.for_each(to_size(nitems), [&](std::size_t q, int w) {
        Slot& slot = slots[q];
        slot.run([&] {
          stop_if_interrupted();
          items[q] = rollcall_item(rst, files, cr, static_cast<int>(q) + 1, pass, at0(work, w), slot);
        });
        run.progress.advance();
      });
      // In roll-call order: the records, then the new point into the store.
      for (std::size_t q = 0; q < slots.size(); ++q) {
        slots[q].replay(files.warn);
        const RcItem& item = items[q];
        const int jj = static_cast<int>(q) + 1;
        if (item.replace) {
          for (int d = 1; d <= ns; ++d) {
            st.spr(roff + jj, d) = at1(item.spr, d);
            st.mid(roff + jj, d) = at1(item.mid, d);
          }
        }
        const RcCounts& k = item.counts;
        total += k;
        RollcallRow row;
        row.congress = c;
        row.jj = jj;
        row.nmiss = k.nmiss;
        row.nyea = k.nyea;
        row.nnay = k.nnay;
        row.estimated = k.fit.estimated;
        row.correct_start = k.fit.correct_start;
        row.correct = k.fit.correct;
        row.votes = k.fit.votes;
        row.gmp = k.fit.gmp;
        run.tidy.add_rollcall(roff + jj, row);
      }
    }
    loff += nlc;
    roff += nrc;
  }

  run.progress.end_phase();
  const std::string summary =
      rollcall_summary(total.nrcv, total.nscal, total.ncast, total.ncor1, total.ncor2, total.nmin);
  files.console.line(summary);
  files.log.line(summary);

  // The coordinate records, formed in parallel and written in roll-call order.
  const Store& cst = st;
  const auto record = [&cst, ns](std::size_t k) {
    const int j = static_cast<int>(k) + 1;
    const std::array<real, 2> s{cst.spr(j, 1), cst.spr(j, 2)};
    const std::array<real, 2> m{cst.mid(j, 1), cst.mid(j, 2)};
    return coordinate_record(cst.rccong(j), cst.rcnum(j), std::span<const real>(s.data(), to_size(ns)),
                             std::span<const real>(m.data(), to_size(ns)));
  };
  lines_in_order(run.workers, static_cast<std::size_t>(std::max(st.nrctot, 0)), record,
                 [&files](std::size_t, const std::string& line) { files.rccoord.line(line); });
}

}  // namespace kestal
