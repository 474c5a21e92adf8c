// The five input files and the control file of an imported legislature,
// written through the record writer in the layouts the loaders read.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>

#include <csv.h>

#include "codec/codec.hpp"
#include "import/import.hpp"
#include "parties/parties.hpp"
#include "records/records.hpp"

namespace kestal::import {

// Turns an imported legislature into the text of the fixed-layout input files, a control file, a
// member table and a report, and puts them in place as one set. write_input builds each file's
// whole text in memory, hands the texts to a FileSet, and calls commit only after each write has
// succeeded, so an error before that point leaves the earlier files alone. import_report and
// members_csv only build strings; the report is passed in finished. The congresses must be
// non-empty and in ascending order, since the first and last elements give the range and the table
// is filled by one forward walk.
void FileSet::write(const std::string& name, const std::string& text) {
  AtomicOutput& out = set_.add(dir_ / name);
  out.write(text);
  if (out.status() != 0)
    throw ImportError("cannot write " + (dir_ / name).string() + ": " + std::strerror(out.status()) +
                      " (the earlier files are left as they were)");
}

// Must come after the last write(): the files added so far go into place together here, and a
// nonzero result becomes an ImportError carrying the set's own message.
void FileSet::commit() {
  // The tests' pause point: after the first rename.
  const int err = set_.commit([](std::size_t k) {
    if (k == 0) test_pause("import-renames");
  });
  if (err != 0) throw ImportError(set_.error() + " (the earlier files are left as they were)");
}

namespace {

// "100-103, 105".
std::string congress_ranges(const std::vector<int>& cs) {
  // Needs ascending input. For 7, 8, 10 the first pass stretches z from 7 to 8 and writes "7-8",
  // then a jumps past it and ", 10" follows. A repeated number is not a successor, so it would
  // start a new range; an empty list gives an empty string.
  std::string s;
  for (std::size_t a = 0; a < cs.size();) {
    std::size_t z = a;
    while (z + 1 < cs.size() && cs[z + 1] == cs[z] + 1) ++z;
    if (!s.empty()) s += ", ";
    s += std::to_string(cs[a]);
    if (z > a) {
      s += '-';
      s += std::to_string(cs[z]);
    }
    a = z + 1;
  }
  return s;
}

// A two-chamber congress's lines of the report: its rows and roll calls by
// chamber, the members of both chambers in it (one row each), and the
// members who bridge the chambers, with the congresses they voted in the
// other chamber. `served` holds, per id and chamber bit, the congresses of
// his votes there.
std::string chamber_lines(const Congress& g, const std::vector<BothChambers>& both,
                          const std::map<int, std::map<unsigned, std::vector<int>>>& served) {
  // rows is indexed House, Senate, both; rcs is indexed House, Senate.
  long rows[3] = {0, 0, 0}, rcs[2] = {0, 0};
  for (const Member& m : g.members) {
    // The test for both bits has to come first, or a member of both chambers would be counted
    // under the House alone. A row with neither bit is not counted.
    if ((m.chambers & (kHouse | kSenate)) == (kHouse | kSenate))
      ++rows[2];
    else if ((m.chambers & kHouse) != 0)
      ++rows[0];
    else if ((m.chambers & kSenate) != 0)
      ++rows[1];
  }
  for (const unsigned b : g.rc_chamber) ++rcs[b == kHouse ? 0 : 1];
  std::string s = "  chambers: " + std::to_string(rows[0]) + " rows of the House, " +
                  std::to_string(rows[1]) + " of the Senate, " + std::to_string(rows[2]) +
                  " of both in one row; " + std::to_string(rcs[0]) + " House and " + std::to_string(rcs[1]) +
                  " Senate roll calls\n";
  // Entries are gathered as " id name;" so that the last semicolon can be dropped once the loop is
  // over and the heading is written only if something was found.
  std::string one;
  for (const BothChambers& b : both) {
    if (b.congress != g.number) continue;
    one += ' ';
    one += std::to_string(b.id);
    one += ' ';
    one += b.name;
    one += ';';
  }
  if (!one.empty()) {
    one.pop_back();
    s += "  in both chambers in this congress (one row carries his votes in both):" + one + "\n";
  }
  std::string bridges;
  long n = 0;
  for (std::size_t k = 0; k < g.members.size(); ++k) {
    const auto it = served.find(g.members[k].id);
    // The inner map has a key only for a chamber he voted in, so fewer than two keys means he
    // never crossed over in the imported congresses.
    if (it == served.end() || it->second.size() < 2) continue;
    // Taken from the votes cast in this congress, not from the chambers field of the row, so it
    // agrees with the way served was filled.
    const unsigned here = g.voted_chambers(k);
    ++n;
    bridges += ' ';
    bridges += std::to_string(g.members[k].id);
    bridges += ' ';
    bridges += g.members[k].full_name;
    bridges += " (";
    bridges += chamber_names(here);
    bridges += " here";
    for (const auto& [bit, cs] : it->second) {
      // The chamber he voted in here is already named, so only the other one is listed with its
      // congresses. With House votes in 100-103 and Senate votes in 104, the lines of 104 list the
      // House with 100-103, and those of 102 list the Senate with 104. If he voted in both here,
      // neither is skipped.
      if ((here & bit) != 0 && here != (kHouse | kSenate)) continue;
      bridges += "; ";
      bridges += chamber_names(bit);
      bridges += ' ';
      bridges += congress_ranges(cs);
    }
    bridges += ");";
  }
  // The guard matters: pop_back on an empty string is undefined.
  if (n > 0) bridges.pop_back();
  s += "  bridges: " + std::to_string(n) +
       " member(s) with votes in both chambers in the congresses imported" +
       (n > 0 ? ":" + bridges : std::string()) + "\n";
  return s;
}

}  // namespace

std::string import_report(const Legislature& leg, const std::vector<LeftOut>& left_out,
                          const PresidentRows& president, const std::vector<BothChambers>& both) {
  // Has to be complete before the first congress is reported, because a bridge is described with
  // congresses both before and after the current one. The lists come out ascending, as
  // congress_ranges needs, because the congresses are walked in order.
  std::map<int, std::map<unsigned, std::vector<int>>> served;
  if (leg.two_chambers) {
    for (const Congress& g : leg.congresses)
      for (std::size_t k = 0; k < g.members.size(); ++k) {
        const unsigned v = g.voted_chambers(k);
        for (const unsigned bit : {kHouse, kSenate})
          if ((v & bit) != 0) served[g.members[k].id][bit].push_back(g.number);
      }
  }
  std::map<int, std::vector<const LeftOut*>> by_congress;
  for (const LeftOut& l : left_out) by_congress[l.congress].push_back(&l);
  std::string s;
  long rows = 0, rcs = 0;
  for (const Congress& g : leg.congresses) {
    const int usable = usable_rollcalls(g);
    rows += static_cast<long>(g.members.size());
    rcs += static_cast<long>(g.rollnumbers.size());
    char line[160];
    // Even with the widest values of its four numbers the line fits in 160 characters, so snprintf
    // does not cut it.
    std::snprintf(line, sizeof line,
                  "congress %d: %zu members, %zu roll calls (%d with minority share >= 0.025)", g.number,
                  g.members.size(), g.rollnumbers.size(), usable);
    s += line;
    const auto it = by_congress.find(g.number);
    // The iterator is valid only when out is above 0; the loop over the names below relies on
    // that.
    const std::size_t out = it == by_congress.end() ? 0 : it->second.size();
    s += "; left out " + std::to_string(out) + " member(s) without a yea or nay";
    if (out > 0) {
      s += ":";
      for (const LeftOut* l : it->second) {
        s += ' ';  // appended piece by piece: GCC 12 warns falsely on " " + std::string
        s += std::to_string(l->id);
        s += ' ';
        s += l->name;
        s += ';';
      }
      s.pop_back();
    }
    s += "\n";
    if (leg.two_chambers) s += chamber_lines(g, both, served);
  }
  // Congresses where every member was left out.
  for (const auto& [c, v] : by_congress) {
    // A congress that lost all its members has no entry in leg.congresses, so the loop above never
    // reached it and its left-out members would go unnamed. It does not count in the total of
    // congresses either, though its members do count in the total left out.
    bool written = false;
    for (const Congress& g : leg.congresses) written = written || g.number == c;
    if (written) continue;
    s += "congress " + std::to_string(c) + ": no member with a yea or nay; left out " +
         std::to_string(v.size()) + " member(s):";
    for (const LeftOut* l : v) {
      s += ' ';
      s += std::to_string(l->id);
      s += ' ';
      s += l->name;
      s += ';';
    }
    // The list is never empty here, since a key of by_congress exists only once a member was
    // added, so the last character is the semicolon to replace.
    s.back() = '\n';
  }
  if (president.members > 0 || president.votes > 0)
    s += "left out " + std::to_string(president.members) + " President row(s) of the member tables and " +
         std::to_string(president.votes) + " of the vote tables (--with-president keeps them)\n";
  s += "total: " + std::to_string(leg.congresses.size()) + " congresses " +
       std::to_string(leg.congresses.front().number) + "-" + std::to_string(leg.congresses.back().number) +
       ", " + std::to_string(rows) + " legislator rows, " + std::to_string(rcs) + " roll calls, " +
       std::to_string(left_out.size()) + " member(s) left out\n";
  if (leg.two_chambers) {
    // Serves as a set: someone listed in both chambers in several congresses has one key and is
    // counted once in within.
    std::map<int, bool> in_one;
    for (const BothChambers& b : both) in_one[b.id] = true;
    const std::vector<int> ids = bridging_ids(leg);
    long within = 0;
    for (const int id : ids) within += in_one.count(id) > 0 ? 1 : 0;
    s += "bridges: " + std::to_string(ids.size()) + " member(s) with votes in both chambers (" +
         std::to_string(within) + " of them in both within one congress, one row there)\n";
  }
  return s;
}

// An empty value becomes NA, so a missing name or state is not an empty column. Text without a
// comma, quote or line break passes unchanged; the rest is quoted by libcsv.
std::string csv_field(const std::string& s) {
  if (s.empty()) return "NA";
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  // The worst case is a field made only of quotes: each is doubled and two enclose the whole. For
  // a"b the buffer is 8 bytes and csv_write returns 6, the length of "a""b", to which the string
  // is then cut.
  std::string out(2 * s.size() + 2, '\0');
  out.resize(csv_write(out.data(), out.size(), s.data(), s.size()));
  return out;
}

std::string members_csv(const Legislature& leg) {
  std::string s = "congress,id,name,state_abbrev,party,party_name";
  // The chamber column depends on the same flag here and in the rows below; the two must change
  // together or the header and rows would differ in width.
  s += leg.two_chambers ? ",chamber\n" : "\n";
  for (const Congress& g : leg.congresses) {
    for (const Member& m : g.members) {
      s += std::to_string(m.congress) + "," + std::to_string(m.id) + "," + csv_field(m.full_name) + "," +
           csv_field(m.state_abbrev) + "," + std::to_string(m.party) + "," +
           csv_field(std::string(party_name_of(m.party)));
      if (leg.two_chambers) {
        s += ',';
        s += chamber_names(m.chambers);
      }
      s += "\n";
    }
  }
  return s;
}

void write_input(const std::filesystem::path& dir, const Legislature& leg,
                 const std::vector<std::vector<std::array<double, 2>>>& starts, const RunSettings& run,
                 const std::string& report, const std::string& rollcall_info) {
  // The error-code overload reports failure without throwing, so the message can name the
  // directory. A directory that already exists is no error.
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) throw ImportError("cannot create the directory " + dir.string() + ": " + ec.message());

  const int last = leg.congresses.back().number;
  std::string congress, rcstart, rcvotes, legstart, legvotes;
  const auto add = [](std::string& file, const std::string& record) {
    file += record;
    file += '\n';
  };
  std::size_t gi = 0;
  // The table gets a record for each number from 1 to the last congress, so record c describes
  // congress c. With only 100 and 101 imported, records 1 to 99 carry zero roll calls and zero
  // legislators and add nothing to the other four files.
  for (int c = 1; c <= last; ++c) {
    // Moves gi on only when the number matches, so a congress out of ascending order would never
    // be matched and would hold up those after it.
    const Congress* g =
        gi < leg.congresses.size() && leg.congresses[gi].number == c ? &leg.congresses[gi++] : nullptr;
    const int nrc = g ? static_cast<int>(g->rollnumbers.size()) : 0;
    const int nleg = g ? static_cast<int>(g->members.size()) : 0;
    add(congress, codec::encode(codec::CongressRecord{c, nrc, nleg}));
    if (!g) continue;
    const std::size_t n = g->members.size(), m = g->rollnumbers.size();
    codec::RollCallVotes rv;
    rv.congress = c;
    for (std::size_t jj = 0; jj < m; ++jj) {
      const int num = g->rollnumbers[jj];
      add(rcstart, codec::encode(codec::RollCallStart{c, num, {0.0, 0.0}, {0.0, 0.0}}));
      rv.number = num;
      rv.votes.clear();
      // One digit per member in member order, the same order in which the legislator rows are
      // written below; position k of this record and row k of the congress must stay the same
      // person.
      for (std::size_t k = 0; k < n; ++k) rv.votes += g->digit(k, jj);
      add(rcvotes, codec::encode(rv));
    }
    // gi has already moved past this congress, hence the minus one. starts must run parallel to
    // leg.congresses, with one pair per member in member order.
    const auto& x = starts[gi - 1];
    for (std::size_t k = 0; k < n; ++k) {
      const Member& mb = g->members[k];
      // The same identity goes into both legislator files, because load_legislators reads them in
      // lockstep and stops when id, state, district or party differ.
      const codec::LegislatorId ident{c, mb.id, mb.state, mb.district, mb.stname, mb.party, mb.name};
      add(legstart,
          codec::encode(codec::LegislatorRecord{ident, {x[k][0], run.dims == 2 ? x[k][1] : 0.0}, 0}));
      codec::LegislatorVotes lv{ident, {}};
      // The same vote matrix read the other way: one member across the roll calls, in the order of
      // their start records.
      for (std::size_t jj = 0; jj < m; ++jj) lv.votes += g->digit(k, jj);
      add(legvotes, codec::encode(lv));
    }
  }

  codec::ControlFile ctl;
  ctl.title = run.title;
  // The range of the run begins at the first imported congress, not at the empty records that fill
  // the table from 1.
  ctl.params = {run.dims, run.degree, leg.congresses.front().number, last, 1, run.passes};
  // Starting weights: beta 5, the second dimension's weight 0.5.
  ctl.weights.w = run.dims == 2 ? std::vector<double>{5.0, 0.5} : std::vector<double>{5.0};
  const std::string control = codec::encode(ctl);

  FileSet out(dir);
  out.write(codec::kDefaultNames[codec::kCongressTable], congress);
  out.write(codec::kDefaultNames[codec::kRcStart], rcstart);
  out.write(codec::kDefaultNames[codec::kRcVotes], rcvotes);
  out.write(codec::kDefaultNames[codec::kLegStart], legstart);
  out.write(codec::kDefaultNames[codec::kLegVotes], legvotes);
  out.write("KESTALSTART.DAT", control);
  out.write("members.csv", members_csv(leg));
  out.write("import_report.txt", report);
  if (!rollcall_info.empty()) out.write("rollcall_info.csv", rollcall_info);
  // Comes before the removal below, so a failed commit does not cost the directory its earlier
  // rollcall_info.csv.
  out.commit();
  // The descriptions of an earlier import would describe roll calls of
  // another input.
  if (rollcall_info.empty()) {
    // A file that does not exist leaves ec clear, so a first import passes without an error.
    std::filesystem::remove(dir / "rollcall_info.csv", ec);
    if (ec)
      throw ImportError("cannot remove the earlier " + (dir / "rollcall_info.csv").string() + ": " +
                        ec.message());
  }
}

}  // namespace kestal::import
