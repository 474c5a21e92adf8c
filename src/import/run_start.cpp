// kestal start: new legislator start coordinates for an existing five-file
// input, from its legislator vote file.
#include <algorithm>
#include <string>
#include <vector>

#include "csv/csv_reader.hpp"
#include "import/import.hpp"
#include "records/records.hpp"
#include "store/store.hpp"

namespace kestal::import {

namespace {

std::string trim_right(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

void open_or_throw(InFile& f, const std::filesystem::path& p, const char* role) {
  if (!f.open(p.string())) throw ImportError("cannot open the " + std::string(role) + " " + p.string());
}

// The chambers of a two-chamber import's roll calls, from the chamber
// column of DIR/rollcall_info.csv (one row per roll call, in the order of
// the input files); nothing when the file or the column is absent.
void read_chambers(const std::filesystem::path& dir, Legislature& leg) {
  const std::filesystem::path p = dir / "rollcall_info.csv";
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
  std::size_t g = 0, jj = 0;
  const auto wrong = [&](const std::string& what) {
    return ImportError(p.string() + ", line " + std::to_string(row.line) + ": " + what +
                       "; it does not describe the roll calls of this input (import it again)");
  };
  while (in.next(row)) {
    if (row.fields.size() <= static_cast<std::size_t>(std::max(cc, ch)))
      throw wrong("a record of " + std::to_string(row.fields.size()) + " fields");
    const std::string& c = at0(row.fields, cc);
    const std::string& name = at0(row.fields, ch);
    while (g < leg.congresses.size() && jj == leg.congresses[g].rollnumbers.size()) {
      ++g;
      jj = 0;
    }
    if (g == leg.congresses.size() || c != std::to_string(leg.congresses[g].number))
      throw wrong("roll call of congress " + c + " where the input has " +
                  (g == leg.congresses.size()
                       ? std::string("no more")
                       : "one of congress " + std::to_string(leg.congresses[g].number)));
    if (name != "House" && name != "Senate") throw wrong("chamber \"" + name + "\" is not House or Senate");
    leg.congresses[g].rc_chamber.push_back(name == "House" ? kHouse : kSenate);
    ++jj;
  }
  for (const Congress& k : leg.congresses)
    if (k.rc_chamber.size() != k.rollnumbers.size())
      throw wrong("congress " + std::to_string(k.number) + " has " + std::to_string(k.rc_chamber.size()) +
                  " of its " + std::to_string(k.rollnumbers.size()) + " roll calls");
  leg.two_chambers = true;
}

}  // namespace

int run_start(const std::filesystem::path& dir, int dims, const Orientation& orient) {
  InFile ctl;
  open_or_throw(ctl, dir / "KESTALSTART.DAT", "control file");
  std::vector<std::string> lines;
  std::string line;
  while (lines.size() < 9 && ctl.next(line)) lines.push_back(line);
  if (lines.size() < 9) {
    throw ImportError(ctl.name() + " ends after line " + std::to_string(lines.size()) +
                      " (it needs the seven file names, the title and the run parameters)");
  }
  const auto name = [&](int n) { return dir / trim_right(at1(lines, n).substr(0, 64)); };
  if (dims == 0) {
    static const Layout kParams("10I5");
    std::vector<ReadField> f;
    read_record(kParams, lines[8], Where{ctl.name(), 9}, f);
    dims = f[0].i;
    if (dims != 1 && dims != 2) {
      throw ImportError(ctl.name() + ", line 9, columns 1-5: " + std::to_string(dims) +
                        " dimensions; give --dims 1 or 2");
    }
  }

  // Roll calls per congress from the congress table.
  static const Layout kCongress("(I3,1X,2I4)");
  InFile ct;
  open_or_throw(ct, name(5), "congress table file");
  std::vector<int> nrc(kMaxCongress + 1, 0);
  std::vector<ReadField> f;
  int c = 0;
  while (ct.next(line)) {
    if (++c > kMaxCongress)
      throw ImportError(ct.name() + ", line " + std::to_string(c) + ": more than " +
                        std::to_string(kMaxCongress) + " records");
    read_record(kCongress, line, ct.where(), f);
    if (f[1].i < 0 || f[1].i > kMaxRcPerCongress)
      throw ImportError(ct.name() + ", line " + std::to_string(c) +
                        ", columns 5-8: " + std::to_string(f[1].i) + " roll calls; a congress holds 0 to " +
                        std::to_string(kMaxRcPerCongress));
    at0(nrc, c) = f[1].i;
  }
  const int ncong = c;

  // The rows and their votes, in file order.
  static const Layout kLeg("(I4,I6,I3,I2,1X,7A1,1X,I4,1X,11A1,2F7.3,I5)");
  static const Layout kVotes("(I4,I6,I3,I2,1X,7A1,1X,I4,1X,11A1,3600I1)");
  constexpr int kIdFields = 4 + 7 + 1 + 11;
  InFile lf, lv;
  open_or_throw(lf, name(3), "legislator file");
  open_or_throw(lv, name(6), "legislator vote file");
  Legislature leg;
  std::vector<std::string> leglines;
  std::vector<ReadField> v;
  while (lf.next(line)) {
    read_record(kLeg, line, lf.where(), f);
    const int cong = f[0].i;
    if (cong < 1 || cong > ncong)
      throw ImportError(lf.name() + ", line " + std::to_string(lf.line_no()) + ", columns 1-4: congress " +
                        std::to_string(cong) + " is not described by the congress table");
    if (!leg.congresses.empty() && cong < leg.congresses.back().number)
      throw ImportError(lf.name() + ", line " + std::to_string(lf.line_no()) + ", columns 1-4: congress " +
                        std::to_string(cong) + " follows congress " +
                        std::to_string(leg.congresses.back().number));
    std::string vline;
    if (!lv.next(vline))
      throw ImportError(lv.name() + " ends after " + std::to_string(lv.line_no()) + " records; " + lf.name() +
                        " has more");
    const int n = at0(nrc, cong);
    read_record(kVotes, vline, lv.where(), v, kIdFields + n);
    if (v[1].i != f[1].i)
      throw ImportError(lv.name() + ", line " + std::to_string(lv.line_no()) +
                        ", columns 5-10: identification number " + std::to_string(v[1].i) + " where " +
                        lf.name() + " has " + std::to_string(f[1].i));
    if (leg.congresses.empty() || leg.congresses.back().number != cong) {
      leg.congresses.emplace_back();
      leg.congresses.back().number = cong;
      leg.congresses.back().rollnumbers.resize(to_size(n));
    }
    Congress& g = leg.congresses.back();
    Member m;
    m.congress = cong;
    m.id = f[1].i;
    m.party = f[11].i;
    g.members.push_back(m);
    for (int jj = 1; jj <= n; ++jj) {
      const int d = at0(v, kIdFields - 1 + jj).i;
      if (d < 0 || d > 9)
        throw ImportError(lv.name() + ", line " + std::to_string(lv.line_no()) + ", column " +
                          std::to_string(40 + jj) + ": vote '" + std::to_string(d) + "' is not a digit");
      g.digits.push_back(static_cast<char>('0' + d));
    }
    leglines.push_back(line);
  }
  if (leglines.empty()) throw ImportError(lf.name() + " has no legislator rows");
  read_chambers(dir, leg);

  check_orientation(leg, orient);
  const auto x = start_coordinates(leg, dims, orient);
  // Columns 41-54 replaced, everything else as it was.
  static const Layout kStart("2F7.3");
  std::string out;
  std::size_t row = 0;
  for (std::size_t g = 0; g < leg.congresses.size(); ++g)
    for (std::size_t k = 0; k < leg.congresses[g].members.size(); ++k, ++row) {
      std::string l = leglines[row];
      std::string head = l.substr(0, std::min<std::size_t>(l.size(), 40));
      head.resize(40, ' ');
      const std::string tail = l.size() > 54 ? l.substr(54) : std::string();
      out += head;
      out += write_record(kStart, {x[g][k][0], dims == 2 ? x[g][k][1] : 0.0});
      out += tail;
      out += '\n';
    }
  const std::filesystem::path legfile = name(3);
  const HeldSignals held;
  FileSet set(legfile.parent_path());
  set.write(legfile.filename().string(), out);
  set.commit();
  return static_cast<int>(row);
}

}  // namespace kestal::import
