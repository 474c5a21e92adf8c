// The records of the result files, the run log and the time lines.
//
// Each function takes the values its record prints and returns the formatted
// text, ready for OutFile::line(): one line, or two lines separated by one
// '\n' for the two summaries. The functions only format; the driver decides
// which file receives a record and when. Every layout is parsed once, on the
// first call of its function.
//
// Vectors are passed as spans: their sizes say how many values are printed
// (ns for midpoints and spreads, ns + 1 for the weights).
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cutting/cutting.hpp"
#include "likelihood/likelihood.hpp"
#include "records/run_files.hpp"
#include "store/arrays.hpp"
#include "store/precision.hpp"

namespace kestal {

// ---- Derived values ----

// Percent of votes classified correctly at a cutting point:
// 100 (correct above + correct below) / (sum of the four counts), in double;
// 0 when the four counts sum to 0.
ext start_percent(const CutResult& cut);

// The two fit ratios of the roll-call summary, in double:
// r1 = ncor2 / ncast (share classified correctly) and
// r2 = (nmin - ncast + ncor2) / nmin (proportional reduction of the
// minority's errors); each is 0 when its denominator is 0.
struct RcRatios {
  ext r1 = 0;
  ext r2 = 0;
};
RcRatios rc_ratios(long long ncast, long long ncor2, long long nmin);

// Square roots of the diagonal elements 1..(m+1)ns of a covariance matrix
// (cov(p, p) for p = 1..P), in double, into se[0..P-1]; se must hold P values.
// A negative diagonal element gives 0 and a warning naming legislator `id`
// and the element, returned (in element order) for the caller to write.
std::vector<std::string> cov_std_errors(const Mat1<real>& cov, int m, int ns, int id, std::span<ext> se);

// Variance and standard error of a legislator-congress row's two coordinates
// from the six variance terms of its time path (constant, linear and their
// covariance, dimension 1 then dimension 2) at the row's time value t:
// s1sq = v1 + t^2 v2 + 2t v3, s2sq = v4 + t^2 v5 + 2t v6 (double),
// e1 = sqrt|s1sq|, e2 = sqrt|s2sq|.
struct RowErrors {
  ext s1sq = 0, s2sq = 0;
  ext e1 = 0, e2 = 0;
};
RowErrors row_errors(std::span<const real, 6> varc, ext t);

// ---- Run log ----

// Weights line "(10X,10F10.6)": w(1..ns+1).
std::string weights_line(std::span<const real> w);

// Roll-call summary "(' NUMBER RCs & CLASSIFICATION',6I9,/,30X,2F8.4)": the six
// totals, then r1 and r2 of rc_ratios() on the second line.
std::string rollcall_summary(long long nrcv, long long nscal, long long ncast, long long ncor1,
                             long long ncor2, long long nmin);

// Legislator summary "(' UNIQUE LEGISLATORS',4I6,I9,/,19X,4F15.3)": the four
// counts and nvtot, then sll(0..3) (sll[0] is degree 0) on the second line.
std::string legislator_summary(long long nuniq, long long nge5, long long nge6, long long nge7,
                               long long nvtot, std::span<const ext, 4> sll);

// Totals line "(I9,4F15.3)": nvtot, sla, slb.
std::string totals_line(long long nvtot, ext sla, ext slb);

// Time lines: "(22X,4(I2.2,'.'))" with the start time of day and
// "(' ELAPSED TIME OF JOB  ',4(I2.2,'.'))" with the time of day at the end
// (hour, minute, second, hundredths).
std::string start_time_line(int hour, int minute, int second, int hundredth);
std::string end_time_line(int hour, int minute, int second, int hundredth);

// ---- One whole-matrix evaluation ----
//
// w: the weights w(1..ns+1) of the evaluation.

// Totals "(I10,11F20.3)" on the run log: votes, the single-precision running
// sum of ln Phi, the extended total.
std::string fit_totals_record(const LoglikFit& fit);
// "(' LOG-L',2I10,10F8.5)" on the run log: votes, correct, proportion,
// geometric mean probability, the weights.
std::string fit_log_record(const LoglikFit& fit, std::span<const real> w);
// Gradient trace "(I10,11F20.3)" of fort.27: votes, the extended total, then
// the gradient sums ns+1 at a time (half 0: the sums, half 1: their squares).
std::string fit_trace_record(const LoglikFit& fit, int ns, int half);
// Console "(' LNL',2I10,F15.3,10F8.4)": votes, correct, the extended total,
// proportion, geometric mean probability, the weights.
std::string fit_console_record(const LoglikFit& fit, std::span<const real> w);
// Writes the records of one evaluation, in the order the run has them: the
// two run-log records, the two lines of the gradient trace file "fort.27"
// (created on the first call; one that cannot be created stops the run),
// the console record.
void write_fit_records(Files& files, const LoglikFit& fit, std::span<const real> w);

// Console trace "(2F15.3)" of an upward weight-search step: the best value so
// far, the step's value.
std::string weight_step_record(ext best, ext trial);

// ---- Start-value file ----

// One-dimensional start record "(I4,I5,5I4,4F7.3)": c, jj, nlc, the four
// counts of the cut in the order correct above, wrong above, wrong below,
// correct below, the cutting point, and start_percent() of the counts.
std::string start_record_1d(int c, int jj, int nlc, const CutResult& cut);

// Cutting-plane start record "(I4,I5,4I4,2I2,30F7.3)": c, jj, nyea, nnay, the
// plane's errors and votes, its below and above codes, its normal(1..ns),
// then its cutting point, mean projection of the yeas, of the nays.
std::string cutplane_start_record(int c, int jj, int nyea, int nnay, const CutPlane& plane, int ns);

// ---- Roll-call estimate file ----

// Kernel record "(I4,I5,7I4,5F7.3)": c, jj, nyea, nnay, the five counters
// in the record's order ncorr, ncyea, nwnay, nwyea, ncnay, the geometric mean
// probability, then spr(d), mid(d) for d = 1..ns (ns = spr.size() =
// mid.size()).
std::string kernel_record(int c, int jj, int nyea, int nnay, const Counts& counts, real gm,
                          std::span<const real> spr, std::span<const real> mid);

// Estimate record "(17X,5I4,5F7.3)": the five counters as in the kernel
// record, the geometric mean probability, then the spr(d), mid(d) pairs.
std::string estimate_record(const Counts& counts, real gm, std::span<const real> spr,
                            std::span<const real> mid);

// ---- Roll-call tally file ----

// Tally record "(I4,I5,15I4)": c, jj, nmiss, nyea, nnay, then the twelve party
// tallies in file order (yeas, nays of party 2; of party 1; of party 2 in
// region 0; of party 2 in region 1; of party 1 in region 0; of party 1 in
// region 1).
std::string tally_record(int c, int jj, int nmiss, int nyea, int nnay, std::span<const int, 12> party);

// ---- Roll-call coordinate result file ----

// Coordinate record "(I3,I5,4F7.3)": rccong, rcnum, then spr(d), mid(d) for
// d = 1..ns.
std::string coordinate_record(int rccong, int rcnum, std::span<const real> spr, std::span<const real> mid);

// ---- Legislator time-path file ----

// Time-path header "(I3,I8,I6,I3,I2,1X,7A1,1X,I4,1X,11A1,40F7.3)": nserv,
// nvote, id, state, ndeg (the run parameter), stname, party, vname, the
// geometric mean probability of the degree shown, then the coefficients of
// degree m: coef(1, 1..ns), coef(2, 1..ns) if m >= 1, ... coef(m+1, 1..ns).
std::string path_header(int nserv, int nvote, int id, int state, int ndeg, std::string_view stname, int party,
                        std::string_view vname, real gm, const Mat1<real>& coef, int m, int ns);

// Standard-error line "(54X,40F7.3)": cov_std_errors() of the covariance
// matrix of degree m (so each stands under its coefficient); its warnings
// are written on standard error.
std::string path_se_line(const Mat1<real>& cov, int m, int ns, int id);
// The same line from standard errors already formed by cov_std_errors().
std::string path_se_line(std::span<const ext> se);

// Covariance line "(54X,40F7.3)": the leading P x P block of cov, P = (m+1)ns,
// row by row.
std::string path_cov_line(const Mat1<real>& cov, int m, int ns);

// ---- Legislator result file ----

// The values of one legislator-congress row's result record.
struct RowRecord {
  int lcong = 0, id = 0, state = 0, dist = 0, party = 0;
  std::string_view stname, vname;  // as read (7 and 11 columns)
  std::array<real, 2> x{};         // xleg(i, 1..ns)
  RowErrors errors;                // two dimensions only
  std::array<real, 2> ll{};        // llleg(i, 1..2)
  std::array<int, 4> nv{};         // nvleg(i, 1..4)
  std::array<real, 2> gmp{};       // geometric mean probabilities of the two evaluations
};

// Row record, one dimension,
// "(I4,I6,I3,I2,1X,7A1,1X,I4,1X,11A1,F7.3,2F12.5,4I5,2F7.3)": lcong, id,
// state, dist, stname, party, vname, xleg(i,1), llleg(i,1..2),
// nvleg(i,1..4), the two geometric mean probabilities.
std::string row_record_1d(const RowRecord& r);

// Row record, two dimensions,
// "(I4,I6,I3,I2,1X,7A1,1X,I4,1X,11A1,6F7.3,2F12.5,4I5,2F7.3)": as the
// one-dimensional record with xleg(i,1..2), then the standard errors e1, e2
// and the variances s1sq, s2sq (double, printed as they are), then
// llleg(i,1..2), nvleg(i,1..4), the two geometric mean probabilities.
// Columns 1-54 read back as a legislator record.
std::string row_record_2d(const RowRecord& r);

}  // namespace kestal
