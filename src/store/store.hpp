// The data store: every array and scalar of a run, in one object that the
// run owns and hands to every routine (read-only where a routine only reads).
//
// The store is data, not behaviour. The loaders (input/) fill it, the
// estimation routines read and update it in place, the report writers read it.
// Arrays are sized from the input once loading is done; nothing is allocated
// while the passes run.
//
// Index letters: c congress, j roll call in file order, jj roll call within its
// congress, i legislator-congress row, k legislator within its congress, id
// identification number, d dimension. All indices are 1-based.
//
// Vote flags. A vote is stored as a two-bit code: kVoteNay (0), kVoteYea (1)
// or kVoteMiss (2), so lyea = code == 1 and lmiss = code == 2. Codes are
// packed four to a byte, the first in the lowest bits, and every row (or
// roll call) of codes starts at a byte: vote_at(p, k) reads code k of the
// sequence at p. The legislator-side
// copy (from the legislator vote file) is the one every estimation routine
// reads, and it is held in two layouts built from the same digits:
//   * by row: row i's votes on jj = 1..W(c) are contiguous (lrow(i)); the
//     whole-matrix log-likelihood and the legislator evaluation walk a row's
//     votes across its congress's roll calls;
//   * by roll call: roll call jj of congress c has its rows k = 1..nlegc(c)
//     contiguous (lcol(c, jj)); the roll-call kernel walks one roll call's
//     voters.
// W(c) = max(kcong(c,2), nrcc(c)); digits beyond the kcong(c,2) read from a
// record are nay and not missing, as an unwritten flag pair reads.
// The roll-call-side copy (from the roll-call vote file) is read by roll
// call, kcong(c,3) digits each, only for the cross-check of the two vote
// files; positions beyond the digits read hold flags 0, 0. The check is made
// once when loading ends (the first disagreement of every congress is kept,
// for the roll-call phase to report where it reaches it) and the copy is then
// released.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/arrays.hpp"
#include "store/precision.hpp"

namespace kestal {

inline constexpr std::uint8_t kVoteNay = 0;
inline constexpr std::uint8_t kVoteYea = 1;
inline constexpr std::uint8_t kVoteMiss = 2;

// Code k (0-based) of a packed sequence of vote codes starting at p.
inline std::uint8_t vote_at(const std::uint8_t* p, int k) {
  return static_cast<std::uint8_t>((p[k >> 2] >> ((k & 3) << 1)) & 3);
}

// Sets code k of the packed sequence at p.
inline void set_vote(std::uint8_t* p, int k, std::uint8_t code) {
  const int shift = (k & 3) << 1;
  p[k >> 2] = static_cast<std::uint8_t>((p[k >> 2] & ~(3 << shift)) | (code << shift));
}

// Bytes of a packed sequence of n codes.
inline std::int64_t packed_bytes(int n) { return (static_cast<std::int64_t>(n) + 3) / 4; }

// Classification of one vote digit (a blank column reads as 0).
inline std::uint8_t vote_code(int digit) {
  if (digit >= 1 && digit <= 3) return kVoteYea;
  if (digit >= 4 && digit <= 6) return kVoteNay;
  return kVoteMiss;  // 0, 7, 8, 9
}

// The bytes of a fixed-width text field of the store (a state name, a
// name), all N of them, as read.
template <std::size_t N>
std::string_view chars(const std::array<char, N>& a) {
  return std::string_view(a.data(), N);
}

// Capacities that the record layouts and per-congress tables impose.
inline constexpr int kMaxCongress = 200;        // congress numbers 1..200
inline constexpr int kMaxId = 99999;            // identification numbers 1..99999
inline constexpr int kMaxLegPerCongress = 600;  // digits of a roll-call vote record
inline constexpr int kMaxRcPerCongress = 2901;  // roll calls of one congress
inline constexpr int kMaxServed = 99;           // congresses one legislator may serve in range
inline constexpr int kMaxWeights = 99;

// A roll call whose smaller side holds less than this share of its yea and
// nay votes is lopsided: it is not estimated, and does not enter the
// likelihood. Compared in double as the single-precision 0.025
// (0.0250000004), so a share of exactly 1/40 is below it.
inline constexpr real kMinorityShare = 0.025f;

// Normal tables (built by likelihood/normal_tables): entries 1..100001.
struct NormalTables {
  Vec1<real> zcdf;     // Phi at the grid point z(j) = (j - ntab) / zscale
  Vec1<real> zlogcdf;  // ln zcdf(j)
  int ntab = 0;        // 50001: the entry of z = 0
  real zscale = 0;     // 10000: entries per unit of z
  // The same zcdf and zlogcdf values side by side, pair[e] = {zcdf(e),
  // zlogcdf(e)} (element 0 unused), so that a lookup reads one cache line.
  std::vector<std::array<real, 2>> pair;
};

struct Store;

// The first disagreement of the two vote files within congress c, in the
// order the roll-call phase meets them: roll call jj (0: none), row k, on
// whether the vote is missing (else on yea against nay).
struct VoteMismatch {
  int jj = 0, k = 0;
  bool on_missing = false;
};

// ---- Run parameters (control file) ----
class RunParams {
 public:
  int ns = 0;         // dimensions, 1 or 2
  int ndeg = 0;       // degree of the time paths, 0..3
  int nfirst = 0;     // first congress estimated
  int nlast = 0;      // last congress estimated
  int npass1 = 0;     // first pass number
  int npass2 = 0;     // last pass number
  std::string title;  // control line 8, echoed only
  // w(1..ns) dimension weights (w(1) = 1), w(ns+1) = beta. Written by the
  // control file and the weight searches.
  real& w(int d) { return wv_(d); }
  real w(int d) const { return wv_(d); }
  // w(1..ns+1) in order.
  std::span<const real> weights() const { return std::span<const real>(&wv_(1), to_size(ns + 1)); }

 private:
  Arr1<real, kMaxWeights> wv_;
};

// ---- Per-congress tables, c = 1..200 ----
// The counts are written by the loaders; the offsets and row widths derived
// from them only by set_row_widths() and set_offsets().
class CongressTables {
 public:
  int ncong = 0;  // records of the congress table file
  // kcong(c,1) congress number as written, (c,2) roll calls, (c,3) legislators.
  int& kcong(int c, int k) { return kcong_(c)(k); }
  int kcong(int c, int k) const { return kcong_(c)(k); }
  // Rows and roll calls of congress c read.
  int& nlegc(int c) { return nlegc_(c); }
  int nlegc(int c) const { return nlegc_(c); }
  int& nrcc(int c) { return nrcc_(c); }
  int nrcc(int c) const { return nrcc_(c); }
  // Offsets L(c) = sum of nlegc below c and R(c) = sum of nrcc below c, for
  // c = 1..201.
  int loff(int c) const { return loff_(c); }
  int roff(int c) const { return roff_(c); }
  // W(c): width of a row's legislator-side flags (see the header comment).
  int lwidth(int c) const { return lwidth_(c); }

 private:
  friend void clear_counts(Store& st);
  friend void set_row_widths(Store& st);
  friend void set_offsets(Store& st);
  Arr1<Arr1<int, 3>, kMaxCongress> kcong_;
  Arr1<int, kMaxCongress> nlegc_;
  Arr1<int, kMaxCongress> nrcc_;
  Arr1<int, kMaxCongress + 1> loff_;
  Arr1<int, kMaxCongress + 1> roff_;
  Arr1<int, kMaxCongress> lwidth_;
};

// ---- Roll-call table, j = 1..nrctot ----
class RollcallTable {
 public:
  int nrctot = 0;
  Vec1<int> rccong;         // congress of roll call j
  Vec1<int> rcnum;          // roll-call number as read
  Mat1<real> spr;           // spr(j,1..2): spread; yea outcome at mid - spr
  Mat1<real> mid;           // mid(j,1..2): midpoint
  Vec1<std::uint8_t> rcok;  // 1 when the minority share is at least 0.025
  // Roll-call-side flags while loading: roll call j's codes for
  // k = 1..rvwidth(j) start at byte rvotes[rvoff(j)]. Empty after
  // finish_loading.
  std::vector<std::uint8_t> rvotes;
  Vec1<std::int64_t> rvoff;
  Vec1<int> rvwidth;
  int ryea(int j, int k) const {
    return k <= rvwidth(j) && vote_at(rvotes.data() + rvoff(j), k - 1) == kVoteYea;
  }
  int rmiss(int j, int k) const {
    return k <= rvwidth(j) && vote_at(rvotes.data() + rvoff(j), k - 1) == kVoteMiss;
  }
  // The first disagreement of the two vote files in congress c (set by
  // finish_loading()).
  const VoteMismatch& mismatch(int c) const { return mismatch_(c); }

 private:
  friend void finish_loading(Store& st);
  Arr1<VoteMismatch, kMaxCongress> mismatch_;
};

// ---- Legislator-congress table, i = 1..nlegtot ----
// The rows and their vote flags: by row as the loader lays them out, and by
// roll call (Store::lcol) as finish_loading() copies them.
class LegislatorTable {
 public:
  int nlegtot = 0;
  Vec1<int> lcong, id, state, dist, party;
  Vec1<std::array<char, 7>> stname;  // state name, bytes as read
  Vec1<std::array<char, 11>> vname;  // name in the legislator vote file (printed)
  // xleg(i,1..ns) position; xleg(i,ns+1) time value of the last legislator
  // evaluation (0 for degree 0). Three columns.
  Mat1<real> xleg;
  Mat1<real> llleg;  // (i,1) legislator phase, (i,2) whole-matrix evaluation
  Mat1<int> nvleg;   // (i,1) votes legislator phase, (i,2) votes total_loglik,
                     // (i,3) wrong legislator phase, (i,4) wrong total_loglik
  // Legislator-side flags by row: row i's codes for jj = 1..lwidth(lcong(i))
  // start at byte lvotes[lvoff(i)].
  std::vector<std::uint8_t> lvotes;
  Vec1<std::int64_t> lvoff;
  const std::uint8_t* lrow(int i) const { return lvotes.data() + lvoff(i); }
  int lyea(int i, int jj) const { return vote_at(lrow(i), jj - 1) == kVoteYea; }
  int lmiss(int i, int jj) const { return vote_at(lrow(i), jj - 1) == kVoteMiss; }

 private:
  friend struct Store;
  friend void finish_loading(Store& st);
  std::vector<std::uint8_t> cvotes_;
  Arr1<std::int64_t, kMaxCongress> cvoff_;  // congress c's roll call 1 at cvotes_[cvoff_(c)]
};

// ---- Identity index ----
// Legislators are numbered u = 1..nuid() in order of first appearance;
// uid_of(id) gives u (0 when the id has no row). The row of legislator u in
// congress c is 0 when absent; the last row read wins. Built only by
// build_identity_index() (emptied by size_rows() and clear_counts()).
class IdentityIndex {
 public:
  // False until size_rows() has sized the index.
  bool indexed() const { return uid_.size() > 0; }
  int uid_of(int idv) const { return uid_(idv); }
  int maxcong() const { return maxcong_; }  // highest congress of a legislator row
  int nuid() const { return nuid_; }
  bool present(int idv, int c) const { return rowof(idv, c) != 0; }
  // The row of legislator u (1..nuid) in congress c (1..maxcong), 0 when absent.
  int rowof_uid(int u, int c) const { return rowof_(c, u); }
  int rowof(int idv, int c) const {
    if (idv < 1 || idv > kMaxId || c < 1 || c > maxcong_) return 0;
    int u = uid_(idv);
    return u == 0 ? 0 : rowof_(c, u);
  }
  // varc(id,1..6): variance terms of the legislator's time path.
  real& varc(int idv, int k) { return varc_(k, uid_(idv)); }
  real varc(int idv, int k) const { return varc_(k, uid_(idv)); }
  real varc_uid(int u, int k) const { return varc_(k, u); }

 private:
  friend void clear_counts(Store& st);
  friend void size_rows(Store& st, int n);
  friend void build_identity_index(Store& st);
  Vec1<int> uid_;    // id 1..99999
  Mat1<int> rowof_;  // maxcong x nuid
  int maxcong_ = 0;
  int nuid_ = 0;
  Mat1<real> varc_;  // 6 x nuid
};

// The data store of a run, in its parts.
struct Store : RunParams, CongressTables, RollcallTable, LegislatorTable, IdentityIndex {
  using VoteMismatch = kestal::VoteMismatch;

  // The legislator-side flags by roll call: congress c's roll call jj, rows
  // k = 1..nlegc(c) (built by finish_loading()).
  const std::uint8_t* lcol(int c, int jj) const {
    return cvotes_.data() + cvoff_(c) + static_cast<std::int64_t>(jj - 1) * packed_bytes(nlegc(c));
  }

  // ---- Normal tables ----
  NormalTables tab;
};

// How the votes of one evaluation were classified (by distance to the two
// outcomes; ties count as correct).
struct Counts {
  int ncorr = 0;  // classified correctly
  int ncyea = 0;  // yea votes classified correctly
  int nwyea = 0;  // yea votes classified wrongly
  int nwnay = 0;  // nay votes classified wrongly
  int ncnay = 0;  // nay votes classified correctly
  Counts& operator+=(const Counts& o) {
    ncorr += o.ncorr;
    ncyea += o.ncyea;
    nwyea += o.nwyea;
    nwnay += o.nwnay;
    ncnay += o.ncnay;
    return *this;
  }
};

// Before loading: an empty identity index and no rows or roll calls counted
// in any congress.
void clear_counts(Store& st);

// Sizes the roll-call table for m roll calls (nrctot = m), zero-filled.
void size_rollcalls(Store& st, int m);

// Sizes the legislator-congress table for n rows (nlegtot = n), zero-filled,
// with an empty identity index.
void size_rows(Store& st, int n);

// The identity index from lcong and id of every row: legislators numbered in
// order of first appearance, rowof of each (id, congress) pair (the last row
// of a repeated pair wins), maxcong, and varc sized for them.
void build_identity_index(Store& st);

// The row widths W(c) = max(kcong(c,2), nrcc(c)) of every congress, from the
// congress table and the roll calls read (before the legislator flags are
// laid out).
void set_row_widths(Store& st);

// The offsets L(c) and R(c) of every congress from nlegc and nrcc (part of
// finish_loading()).
void set_offsets(Store& st);

// After the loaders: offsets loff/roff, the cross-check of the two vote
// files (the first disagreement of every congress; the roll-call-side copy is
// released), and the by-roll-call flag copy.
void finish_loading(Store& st);

}  // namespace kestal
