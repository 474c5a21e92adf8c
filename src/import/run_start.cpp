// kestal start: new legislator start coordinates for an existing five-file
// input, from its legislator vote file.
#include <algorithm>
#include <string>
#include <vector>

#include "codec/codec.hpp"
#include "csv/csv_reader.hpp"
#include "import/import.hpp"
#include "records/records.hpp"
#include "store/store.hpp"

namespace kestal::import {

namespace {

// Replaces the two start coordinates in an existing input's legislator file and leaves the rest of
// each line alone. run_start reads the control file for the file names, the congress table for the
// roll call counts, then the legislator and vote files in step, building one Legislature.
// read_chambers then adds the chambers, which needs the roll call counts already in place. The raw
// legislator lines are kept in the same order as the members, and the output relies on that match.
// Writing starts only after the input checks and the scaling are done.
void open_or_throw(InFile& f, const std::filesystem::path& p, const char* role) {
  if (!f.open(p.string())) throw ImportError("cannot open the " + std::string(role) + " " + p.string());
}

// The chambers of a two-chamber import's roll calls, from the chamber
// column of DIR/rollcall_info.csv (one row per roll call, in the order of
// the input files); nothing when the file or the column is absent.
void read_chambers(const std::filesystem::path& dir, Legislature& leg) {
  const std::filesystem::path p = dir / "rollcall_info.csv";
  // With an error code, exists returns false on failure instead of throwing, so a path that cannot
  // be examined counts as absent.
  std::error_code ec;
  if (!std::filesystem::exists(p, ec)) return;
  CsvReader in;
  in.open(p.string());
  CsvRow row;
  if (!in.next(row)) return;
  int cc = -1, ch = -1;
  for (std::size_t q = 0; q < row.fields.size(); ++q) {
    if (row.fields[q] == "congress") cc = static_cast<int>(q);
    if (row.fields[q] == "chamber") ch = static_cast<int>(q);
  }
  if (cc < 0 || ch < 0) return;
  // g is the congress being filled and jj the number of its roll calls already given a chamber.
  std::size_t g = 0, jj = 0;
  // Builds the exception and leaves the throw to the caller. It holds row by reference, so the
  // message names the record current at the time of the call.
  const auto wrong = [&](const std::string& what) {
    return ImportError(p.string() + ", line " + std::to_string(row.line) + ": " + what +
                       "; it does not describe the roll calls of this input (import it again)");
  };
  while (in.next(row)) {
    if (row.fields.size() <= static_cast<std::size_t>(std::max(cc, ch)))
      throw wrong("a record of " + std::to_string(row.fields.size()) + " fields");
    const std::string& c = at0(row.fields, cc);
    const std::string& name = at0(row.fields, ch);
    // A loop rather than a single step, because a congress may have no roll calls: with counts 2,
    // 0, 3 the third record moves g from 0 straight to 2.
    while (g < leg.congresses.size() && jj == leg.congresses[g].rollnumbers.size()) {
      ++g;
      jj = 0;
    }
    // The end test comes first so that congresses[g] is not read past the end. The numbers are
    // compared as text, so "090" does not match 90.
    if (g == leg.congresses.size() || c != std::to_string(leg.congresses[g].number))
      throw wrong("roll call of congress " + c + " where the input has " +
                  (g == leg.congresses.size()
                       ? std::string("no more")
                       : "one of congress " + std::to_string(leg.congresses[g].number)));
    if (name != "House" && name != "Senate") throw wrong("chamber \"" + name + "\" is not House or Senate");
    leg.congresses[g].rc_chamber.push_back(name == "House" ? kHouse : kSenate);
    ++jj;
  }
  // Surplus records were refused in the loop; this catches a file that stops early. chamber_chain
  // indexes rc_chamber by roll call, so the lengths must agree.
  for (const Congress& k : leg.congresses)
    if (k.rc_chamber.size() != k.rollnumbers.size())
      throw wrong("congress " + std::to_string(k.number) + " has " + std::to_string(k.rc_chamber.size()) +
                  " of its " + std::to_string(k.rollnumbers.size()) + " roll calls");
  leg.two_chambers = true;
}

}  // namespace

// Returns the number of legislator rows rewritten. A dims of 0 means the control file's run
// parameters decide.
int run_start(const std::filesystem::path& dir, int dims, const Orientation& orient) {
  InFile ctl;
  open_or_throw(ctl, dir / "KESTALSTART.DAT", "control file");
  std::vector<std::string> lines;
  std::string line;
  while (lines.size() < codec::kParamsLine && ctl.next(line)) lines.push_back(line);
  if (lines.size() < codec::kParamsLine) {
    throw ImportError(ctl.name() + " ends after line " + std::to_string(lines.size()) +
                      " (it needs the seven file names, the title and the run parameters)");
  }
  const auto name = [&](codec::ControlName n) { return dir / codec::name_of(at0(lines, n)); };
  if (dims == 0) {
    dims = codec::decode_parameters(at1(lines, codec::kParamsLine), Where{ctl.name(), codec::kParamsLine}).ns;
    if (dims != 1 && dims != 2) {
      throw ImportError(ctl.name() + ", line 9, " +
                        codec::RunParameters::format().columns(codec::RunParameters::kNs).text() + ": " +
                        std::to_string(dims) + " dimensions; give --dims 1 or 2");
    }
  }

  // Roll calls per congress from the congress table.
  InFile ct;
  open_or_throw(ct, name(codec::kCongressTable), "congress table file");
  // One entry more than the largest congress, so a congress number is its own index and entry 0
  // stays unused.
  std::vector<int> nrc(kMaxCongress + 1, 0);
  codec::Decoder decoder;
  codec::CongressRecord cr;
  int c = 0;
  while (ct.next(line)) {
    // A congress's number is its record's position in the table, counted from 1; the limit is
    // tested before c indexes nrc.
    if (++c > kMaxCongress)
      throw ImportError(ct.name() + ", line " + std::to_string(c) + ": more than " +
                        std::to_string(kMaxCongress) + " records");
    decoder.read(line, ct.where(), cr);
    if (cr.rollcalls < 0 || cr.rollcalls > kMaxRcPerCongress)
      throw ImportError(ct.name() + ", line " + std::to_string(c) + ", " +
                        codec::CongressRecord::format().columns(codec::CongressRecord::kRollcalls).text() +
                        ": " + std::to_string(cr.rollcalls) + " roll calls; a congress holds 0 to " +
                        std::to_string(kMaxRcPerCongress));
    at0(nrc, c) = cr.rollcalls;
  }
  const int ncong = c;

  // The rows and their votes, in file order.
  using codec::LegislatorRecord;
  const codec::RecordFormat& lfmt = LegislatorRecord::format();
  InFile lf, lv;
  open_or_throw(lf, name(codec::kLegStart), "legislator file");
  open_or_throw(lv, name(codec::kLegVotes), "legislator vote file");
  Legislature leg;
  std::vector<std::string> leglines;
  LegislatorRecord f;
  codec::LegislatorVotes v;
  while (lf.next(line)) {
    decoder.read(line, lf.where(), f);
    const int cong = f.ident.congress;
    if (cong < 1 || cong > ncong)
      throw ImportError(lf.name() + ", line " + std::to_string(lf.line_no()) + ", " +
                        lfmt.columns(LegislatorRecord::kCongress).text() + ": congress " +
                        std::to_string(cong) + " is not described by the congress table");
    // Rows must be grouped by ascending congress, though gaps are allowed. The grouping below
    // looks only at the last congress, so 90, 91, 90 would otherwise create two separate groups
    // for 90.
    if (!leg.congresses.empty() && cong < leg.congresses.back().number)
      throw ImportError(lf.name() + ", line " + std::to_string(lf.line_no()) + ", " +
                        lfmt.columns(LegislatorRecord::kCongress).text() + ": congress " +
                        std::to_string(cong) + " follows congress " +
                        std::to_string(leg.congresses.back().number));
    std::string vline;
    if (!lv.next(vline))
      throw ImportError(lv.name() + " ends after " + std::to_string(lv.line_no()) + " records; " + lf.name() +
                        " has more");
    const int n = at0(nrc, cong);
    decoder.read(vline, lv.where(), v, n);
    // Rows are paired purely by position, so differing identification numbers show that the two
    // files have slipped out of step.
    if (v.ident.id != f.ident.id)
      throw ImportError(lv.name() + ", line " + std::to_string(lv.line_no()) + ", " +
                        codec::LegislatorVotes::format().columns(codec::LegislatorVotes::kId).text() +
                        ": identification number " + std::to_string(v.ident.id) + " where " + lf.name() +
                        " has " + std::to_string(f.ident.id));
    if (leg.congresses.empty() || leg.congresses.back().number != cong) {
      leg.congresses.emplace_back();
      leg.congresses.back().number = cong;
      // Only the length matters here: the scaling takes it as the number of roll calls.
      leg.congresses.back().rollnumbers.resize(to_size(n));
    }
    Congress& g = leg.congresses.back();
    Member m;
    m.congress = cong;
    m.id = f.ident.id;
    m.party = f.ident.party;
    g.members.push_back(m);
    // Appended member by member, the same layout chamber_chain gives its blocks.
    g.digits.insert(g.digits.end(), v.votes.begin(), v.votes.end());  // digits only
    leglines.push_back(line);
  }
  // Must precede check_orientation, whose error message reads the first and last congress.
  if (leglines.empty()) throw ImportError(lf.name() + " has no legislator rows");
  read_chambers(dir, leg);

  check_orientation(leg, orient);
  const auto x = start_coordinates(leg, dims, orient);
  // The start coordinates replaced, everything else as it was.
  std::string out;
  // Runs on across congresses: with groups of 3 and 2 members, x[1][0] belongs to leglines[3].
  std::size_t row = 0;
  for (std::size_t g = 0; g < leg.congresses.size(); ++g)
    for (std::size_t k = 0; k < leg.congresses[g].members.size(); ++k, ++row) {
      std::string l = leglines[row];
      lfmt.put(l, LegislatorRecord::kX1, x[g][k][0]);
      // With one dimension the second coordinate is written as zero, so no old value survives from
      // an earlier start.
      lfmt.put(l, LegislatorRecord::kX2, dims == 2 ? x[g][k][1] : 0.0);
      out += l;
      out += '\n';
    }
  const std::filesystem::path legfile = name(codec::kLegStart);
  // Declared before set, so it is destroyed after it and spans both the write and the commit.
  const SignalsHeld held;
  FileSet set(legfile.parent_path());
  set.write(legfile.filename().string(), out);
  set.commit();
  return static_cast<int>(row);
}

}  // namespace kestal::import
