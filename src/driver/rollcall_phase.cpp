#include <algorithm>
#include <array>
#include <vector>

#include "cutting/cutting.hpp"
#include "cutting/plane_classify.hpp"
#include "driver/interrupt.hpp"
#include "driver/phases.hpp"
#include "driver/slot.hpp"
#include "likelihood/unit_circle.hpp"
#include "records/records.hpp"
#include "report/report.hpp"
#include "rollcall/rollcall.hpp"
#include "store/store.hpp"

namespace kestal {

namespace {

// Region 1 of the party tallies: state codes 40-49, 51, 53 and 54.
bool region1(int state) { return (state >= 40 && state <= 49) || state == 51 || state == 53 || state == 54; }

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
  Mat1<real> xcong;         // xcong(k, d): positions of the congress's rows
  std::vector<real> xsort;  // first coordinates, ascending
  std::vector<int> isort;   // the row k of each sorted position
};

// Scratch of one thread.
struct RcWork {
  std::vector<int> vcode, vsort;
};

// Estimates roll call jj of congress cr.c: the report of a disagreement of
// the two vote files found there at load, its tallies, its start values and
// its estimate. Records go to the slot;
// spr(j) and mid(j) are the only values of the store it writes.
RcCounts rollcall_item(Run& run, const CongressRows& cr, int jj, int pass, RcWork& w, Slot& slot) {
  Store& st = run.st;
  Files& files = run.files;
  static const Layout kMissMismatch("(' MISMATCH ON MISSING DATA',3I5)");
  static const Layout kYeaMismatch("(' MISMATCH ON NON-MISSING DATA',3I5)");
  const int ns = st.ns;
  const int c = cr.c;
  const int nlc = cr.nlc;
  const int loff = cr.loff;
  const int roff = cr.roff;
  const int j = roff + jj;
  RcCounts rc;
  int nmiss = 0, nyea = 0, nnay = 0;
  Fixed1<int, 12> party;  // the tally record's counts, in its order
  const Store::VoteMismatch& bad = st.mismatch(c);
  if (bad.jj == jj) {
    stop(
        write_record(bad.on_missing ? kMissMismatch : kYeaMismatch,
                     {static_cast<long long>(c), static_cast<long long>(jj), static_cast<long long>(bad.k)}));
  }
  std::vector<int>& vcode = w.vcode;
  std::vector<int>& vsort = w.vsort;
  vcode.assign(static_cast<std::size_t>(std::max(nlc, 1)), 0);
  vsort.resize(vcode.size());
  for (int k = 1; k <= nlc; ++k) {
    const int i = loff + k;
    const std::size_t q = static_cast<std::size_t>(k - 1);
    const int lm = st.lmiss(i, jj);
    const int ly = st.lyea(i, jj);
    if (lm == 1) {
      ++nmiss;
      continue;
    }
    const int nay = ly == 1 ? 0 : 1;  // offset within a tally pair
    if (ly == 1) {
      ++nyea;
      vcode[q] = 1;
    } else {
      ++nnay;
      vcode[q] = 6;
    }
    const int r = region1(st.state(i)) ? 1 : 0;
    if (st.party(i) == st.kpty(c, 1)) {
      ++party(1 + 2 * kParty1 + nay);
      ++party(1 + 2 * (r ? kParty1Region1 : kParty1Region0) + nay);
    }
    if (st.party(i) == st.kpty(c, 2)) {
      ++party(1 + 2 * kParty2 + nay);
      ++party(1 + 2 * (r ? kParty2Region1 : kParty2Region0) + nay);
    }
  }
  for (int k = 1; k <= nlc; ++k) {
    vsort[static_cast<std::size_t>(k - 1)] =
        vcode[static_cast<std::size_t>(cr.isort[static_cast<std::size_t>(k - 1)] - 1)];
  }
  ++rc.nrcv;
  const int m = std::min(nyea, nnay);
  const int t = nyea + nnay;
  // A roll call without yea or nay votes keeps its values; a lopsided one
  // (minority share below the single-precision 0.025) gets spread and
  // midpoint 0; neither is estimated.
  if (t > 0 && static_cast<ext>(m) / static_cast<ext>(t) < static_cast<ext>(kMinorityShare)) {
    for (int d = 1; d <= ns; ++d) st.spr(j, d) = st.mid(j, d) = 0;
  } else if (t > 0) {
    rc.nmin += m;
    ++rc.nscal;
    std::array<real, 2> mj{st.mid(j, 1), ns > 1 ? st.mid(j, 2) : 0.0f};
    onto_unit_circle(mj.data(), ns);
    for (int d = 1; d <= ns; ++d) st.mid(j, d) = mj[static_cast<std::size_t>(d - 1)];
    Fixed1<real, kMaxNs> tmid, tspr, gspr, gmid;
    for (int d = 1; d <= ns; ++d) {
      tmid(d) = st.mid(j, d);
      tspr(d) = st.spr(j, d);
    }
    if (ns == 1) {
      std::array<real, 3> cutrec{};
      int ca = 0, wa = 0, cb = 0, wb = 0;
      jan11pt(nlc, cr.xsort.data(), vsort.data(), 1, 6, cutrec[0], ca, wa, cb, wb);
      slot.line(files.start, start_record_1d(c, jj, nlc, ca, wa, wb, cb, cutrec[0]));
      const ext p1 = start_percent(ca, wa, wb, cb);
      jan11pt(nlc, cr.xsort.data(), vsort.data(), 6, 1, cutrec[1], ca, wa, cb, wb);
      slot.line(files.start, start_record_1d(c, jj, nlc, ca, wa, wb, cb, cutrec[1]));
      const ext p2 = start_percent(ca, wa, wb, cb);
      if (pass == 1) start_from_cutpoints(p1, p2, cutrec[0], cutrec[1], tspr(1), tmid(1));
    } else {
      std::array<real, kMaxPlaneDims> znorm{};
      znorm[0] = 1.0f;
      std::array<real, 3> cutrec{};
      std::array<int, 2> kpol{};
      int nerrcp = 0, nvotcp = 0;
      cutplane(nlc, ns, cr.xcong, znorm.data(), cutrec.data(), kpol.data(), nerrcp, nvotcp, vcode.data());
      slot.line(files.start,
                cutplane_start_record(c, jj, nyea, nnay, nerrcp, nvotcp, kpol[0], kpol[1],
                                      std::span<const real>(znorm.data(), static_cast<std::size_t>(ns)),
                                      cutrec[0], cutrec[1], cutrec[2]));
      if (pass == 1)
        start_from_cutplane(ns, znorm.data(), cutrec.data(), kpol.data(), tmid.data(), tspr.data());
    }
    int nvrc = 0;
    real llrc = 0;
    const std::span<const real> tsp = tspr.first(ns);
    const std::span<const real> tmp = tmid.first(ns);
    const Counts k0 =
        prollc2(st, c, jj, nlc, nvrc, loff, llrc, tmid.data(), tspr.data(), gspr.data(), gmid.data(), st.tab);
    slot.line(files.rcest, kernel_record(c, jj, nyea, nnay, k0.ncorr, k0.ncyea, k0.nwnay, k0.nwyea, k0.ncnay,
                                         gmp(llrc, nvrc), tsp, tmp));
    const Counts k1 = rcint2(st, c, jj, nlc, nvrc, loff, llrc, tmid.data(), tspr.data(), st.tab);
    for (int d = 1; d <= ns; ++d) {
      st.mid(j, d) = tmid(d);
      st.spr(j, d) = tspr(d);
    }
    slot.line(files.rcest,
              estimate_record(k1.ncorr, k1.ncyea, k1.nwnay, k1.nwyea, k1.ncnay, gmp(llrc, nvrc), tsp, tmp));
    rc.fit = RollcallFit{true, k0.ncorr, k1.ncorr, nvrc, gmp(llrc, nvrc)};
    rc.ncor1 += k0.ncorr;
    rc.ncor2 += k1.ncorr;
    rc.ncast += t;
  }
  slot.line(files.tally, tally_record(c, jj, nmiss, nyea, nnay, std::span<const int, 12>(party.data(), 12)));
  rc.nmiss = nmiss;
  rc.nyea = nyea;
  rc.nnay = nnay;
  return rc;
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

  std::vector<RcWork> work(static_cast<std::size_t>(run.workers.size()));
  std::vector<Slot> slots;
  std::vector<RcCounts> counts;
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
      cr.xcong.assign(std::max(nlc, 1), ns);
      cr.xsort.assign(static_cast<std::size_t>(std::max(nlc, 1)), 0.0f);
      cr.isort.assign(cr.xsort.size(), 0);
      for (int k = 1; k <= nlc; ++k) {
        const std::size_t q = static_cast<std::size_t>(k - 1);
        cr.isort[q] = k;
        for (int d = 1; d <= ns; ++d) cr.xcong(k, d) = st.xleg(loff + k, d);
        cr.xsort[q] = st.xleg(loff + k, 1);
      }
      rsort(cr.xsort.data(), nlc, cr.isort.data());

      slots.clear();
      slots.resize(static_cast<std::size_t>(nitems));
      counts.assign(static_cast<std::size_t>(nitems), RcCounts{});
      run.workers.for_each(static_cast<std::size_t>(nitems), [&](std::size_t q, int w) {
        Slot& slot = slots[q];
        slot.run([&] {
          stop_if_interrupted();
          counts[q] =
              rollcall_item(run, cr, static_cast<int>(q) + 1, pass, work[static_cast<std::size_t>(w)], slot);
        });
        run.progress.advance();
      });
      for (std::size_t q = 0; q < slots.size(); ++q) {
        slots[q].replay();
        const RcCounts& k = counts[q];
        total += k;
        const int jj = static_cast<int>(q) + 1;
        run.tidy.add_rollcall(roff + jj, c, jj, k.nmiss, k.nyea, k.nnay, k.fit);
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

  for (int j = 1; j <= st.nrctot; ++j) {
    const std::array<real, 2> s{st.spr(j, 1), st.spr(j, 2)};
    const std::array<real, 2> m{st.mid(j, 1), st.mid(j, 2)};
    files.rccoord.line(coordinate_record(st.rccong(j), st.rcnum(j),
                                         std::span<const real>(s.data(), static_cast<std::size_t>(ns)),
                                         std::span<const real>(m.data(), static_cast<std::size_t>(ns))));
  }
}

}  // namespace kestal
