// The member and vote tables (or a wide vote matrix) read into a legislature
// in the order and the limits of the input files.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <numeric>
#include <tuple>
#include <unordered_map>

#include "csv/csv_reader.hpp"
#include "import/import.hpp"
#include "store/store.hpp"

namespace kestal::import {

namespace {

// Turns delimited tables into a Legislature, either from member tables followed by vote tables or
// from matrices holding both. A CsvReader yields rows, Header finds columns by name, and Record
// checks the fields of one row. Reader gathers members and votes per congress in Building objects
// that live across all input files, so duplicates are caught between files too. Members must be
// known before their votes, because a vote is stored at its member's position. At the end finish
// drops members without a yea or nay, sorts the rest and lays out the digits; bad input at any
// stage throws ImportError.
std::string lower(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

bool iequal(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

std::string at(const std::string& file, long line) { return file + ", line " + std::to_string(line); }

// A header: column positions by lower-case name, blanks around a name
// (" Congress ", quoted with its padding) not counted.
class Header {
 public:
  Header(const CsvReader& in, const CsvRow& row, const ImportOptions& opt)
      : file_(in.name()), line_(row.line), opt_(opt), names_(row.fields) {
    // With these three bytes left on, the first column would carry a hidden prefix and a lookup
    // such as "congress" would miss it.
    if (!names_.empty() && names_[0].compare(0, 3, "\xEF\xBB\xBF") == 0) names_[0].erase(0, 3);  // BOM
    for (std::size_t q = 0; q < names_.size(); ++q) {
      const auto [it, fresh] = pos_.emplace(lower(trimmed(names_[q])), q);
      // A repeated name is only recorded here. The error waits until find asks for that name, so
      // repeats among columns nobody looks up do no harm. A third occurrence is ignored, as
      // emplace keeps the second.
      if (!fresh) twice_.emplace(it->first, q);  // the first of each repeated name stays in pos_
    }
  }
  // The name this table uses for the standard column `key`.
  std::string name_of(const std::string& key) const {
    // The map goes from standard name to the file's own name, so the rest of the code asks by
    // standard name whatever the header says.
    const auto it = opt_.columns.find(key);
    return it == opt_.columns.end() ? key : it->second;
  }
  // Position of column `key`, or -1 when absent and not required. A name the
  // header holds twice is not guessed at.
  int find(const std::string& key, bool required = true) const {
    const std::string want = lower(trimmed(name_of(key)));
    const auto it = pos_.find(want);
    if (it != pos_.end()) {
      const auto again = twice_.find(want);
      if (again != twice_.end()) {
        // Positions are stored from 0 and shown from 1, so a name at positions 2 and 5 is reported
        // as columns 3 and 6.
        throw ImportError(at(file_, line_) + ": the header has the column \"" + name_of(key) +
                          "\" twice (columns " + std::to_string(it->second + 1) + " and " +
                          std::to_string(again->second + 1) +
                          "); rename the one not meant, or name another "
                          "column with --column " +
                          key + "=NAME");
      }
      return static_cast<int>(it->second);
    }
    if (required) {
      throw ImportError(at(file_, line_) + ": the header has no column \"" + name_of(key) +
                        "\" (columns are found by name; --column " + key +
                        "=NAME names another); the header "
                        "read: " +
                        header_text(names_) + separator_hint(names_));
    }
    return -1;
  }
  const std::vector<std::string>& names() const { return names_; }
  const std::string& file() const { return file_; }
  long line() const { return line_; }

 private:
  static std::string trimmed(const std::string& s) {
    const std::size_t b = s.find_first_not_of(" \t");
    // A name of blanks alone becomes empty; without this test substr would be called with npos and
    // throw.
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
  }
  std::string file_;
  long line_;
  // Held by reference, so the options must outlive the Header.
  const ImportOptions& opt_;
  std::vector<std::string> names_;
  std::unordered_map<std::string, std::size_t> pos_;
  std::unordered_map<std::string, std::size_t> twice_;  // a repeated name: its second position
};

// One record's fields with its place, read by column.
struct Record {
  // Both members are references, and the read loops reuse one CsvRow. A Record is therefore built
  // anew for each row and is valid only until the next call of in.next.
  const Header& h;
  const CsvRow& row;
  std::string where() const { return at(h.file(), row.line); }
  // An absent column (-1) and a record too short for the column both give the empty string. It is
  // static because the function returns a reference.
  const std::string& text(int col) const {
    static const std::string kEmpty;
    return col >= 0 && col < size_of(row.fields) ? at0(row.fields, col) : kEmpty;
  }
  // An integer field: digits with an optional sign, or a whole number
  // written with a fraction of zeros ("12.0", as some exports write).
  long long integer(int col) const {
    // The column must exist here, since its name is looked up for the messages. A short record
    // reads as empty text and is then reported by its field count rather than as a bad number.
    const std::string& s = text(col);
    const std::string& name = at0(h.names(), col);
    if (col >= size_of(row.fields)) {
      throw ImportError(where() + ": the record has " + std::to_string(row.fields.size()) +
                        " fields and no column \"" + name + "\"");
    }
    long long v = 0;
    const char* b = s.data();
    const char* e = s.data() + s.size();
    // from_chars accepts a minus sign but no plus sign, so a leading plus is stepped over first.
    // It also skips no blanks, so a padded number is refused.
    const auto r = std::from_chars(b + (b != e && *b == '+'), e, v);
    const char* p = r.ptr;
    bool ok = r.ec == std::errc() && p != b;
    // After the digits only a point and zeros may follow. "12.0" runs to the end and gives 12;
    // "12.5" stops at the 5, leaves p short of e and is refused.
    if (ok && p != e && *p == '.') {
      ++p;
      while (p != e && *p == '0') ++p;
    }
    if (!ok || p != e) {
      throw ImportError(where() + ", column \"" + name + "\": \"" + s + "\" is not a whole number");
    }
    return v;
  }
  // An integer field whose value must lie in lo..hi.
  int bounded(int col, long long lo, long long hi, const std::string& what) const {
    // The range is tested on the long long before the cast to int, so a huge value is reported
    // instead of wrapping into the range.
    const long long v = integer(col);
    if (v < lo || v > hi) {
      throw ImportError(where() + ", column \"" + at0(h.names(), col) + "\": " + what + " " +
                        std::to_string(v) + " is outside " + std::to_string(lo) + "-" + std::to_string(hi));
    }
    return static_cast<int>(v);
  }
};

// Cast codes: 1-3 yea, 4-6 nay, 7-9 not voting, 0 not a member.
char cast_digit(const Record& r, int col) {
  // The range check guarantees that the code fits one character: 6 becomes '6', and later tests
  // compare characters such as '1' to '6' directly.
  const long long v = r.integer(col);
  if (v < 0 || v > 9) {
    throw ImportError(r.where() + ", column \"" + at0(r.h.names(), col) + "\": cast code " +
                      std::to_string(v) + " is unknown (1-3 yea, 4-6 nay, 7-9 not voting, 0 not a member)");
  }
  return static_cast<char>('0' + v);
}

// Differs from the digit '0', which is a vote row that says the member was not in the congress.
constexpr char kAbsent = '\0';  // no vote row

// A congress while it is read.
struct Building {
  int number = 0;
  std::vector<Member> members;  // in file order
  std::vector<std::string> full_names;
  std::unordered_map<int, int> member_of;  // id -> position in members
  std::vector<int> rollnumbers;            // in order of appearance
  std::vector<unsigned> rc_bit;            // two-chamber import: the chamber of each roll call
  std::unordered_map<int, int> rc_of;      // chamber bit * 100000 + roll-call number -> position
  std::vector<std::string> cells;          // per roll call: one digit per member, kAbsent if no row
};

struct Reader {
  const ImportOptions& opt;
  std::map<int, Building> cong;
  std::string chamber;        // chamber of the rows kept (from the option or the members)
  std::string chamber_where;  // where that chamber was first seen
  std::vector<std::string> member_files;
  PresidentRows president;  // the President's rows left out

  // Two-chamber import: the chamber bit of a row (0: a President's row
  // left out, counted), or a stop for a chamber that is none of the three.
  unsigned chamber_bit(const Record& r, int col, bool members_table) {
    const std::string& ch = r.text(col);
    if (iequal(ch, "House")) return kHouse;
    if (iequal(ch, "Senate")) return kSenate;
    if (iequal(ch, "President")) {
      if (!opt.with_president) ++(members_table ? president.members : president.votes);
      return opt.with_president ? kPresident : 0;
    }
    throw ImportError(r.where() + ", column \"" + at0(r.h.names(), col) + "\": chamber \"" + ch +
                      "\" is not House, Senate or President (--chambers House,Senate imports both)");
  }

  // Whether a row of chamber `ch` is kept.
  bool keep_chamber(const Record& r, const std::string& ch, bool members_table) {
    if (iequal(ch, "President")) {
      if (!opt.with_president) ++(members_table ? president.members : president.votes);
      return opt.with_president;
    }
    if (!opt.chamber.empty()) return iequal(ch, opt.chamber);
    if (!members_table) return chamber.empty() || iequal(ch, chamber);
    if (chamber.empty()) {
      chamber = ch;
      chamber_where = r.where();
    } else if (!iequal(ch, chamber)) {
      throw ImportError(r.where() + ": a row of chamber \"" + ch + "\" after rows of chamber \"" + chamber +
                        "\" (" + chamber_where + "); choose one with --chamber House or --chamber Senate");
    }
    return true;
  }

  // The congress field, or 0 when the row lies outside --first/--last.
  int congress_of(const Record& r, int col) {
    // 0 is free to mean "skip this row" because bounded has already refused values below 1.
    const int c = r.bounded(col, 1, kMaxCongress, "congress");
    return c < opt.first || c > opt.last ? 0 : c;
  }

  // Column positions as find returns them. Only stname may be -1 when add_member runs, which
  // happens for a matrix without state abbreviations.
  struct MemberColumns {
    int congress, icpsr, state, district, stname, party, name;
  };

  // Adds one member row; returns its position in its congress. In a
  // two-chamber import (`bit` set) a member's row of the other chamber of
  // the same congress joins his first: one row, the House row's fields.
  int add_member(const Record& r, const MemberColumns& mc, int c, unsigned bit = 0) {
    Member m;
    m.congress = c;
    m.id = r.bounded(mc.icpsr, 1, kMaxId, "identification number");
    m.state = r.bounded(mc.state, 0, 999, "state code (3 columns)");
    m.district = r.bounded(mc.district, 0, 99, "district code (2 columns)");
    m.party = r.bounded(mc.party, 0, 9999, "party code (4 columns)");
    m.stname = ascii_field(mc.stname >= 0 ? r.text(mc.stname) : std::string(), 7);
    m.name = ascii_field(r.text(mc.name), 11);
    m.full_name = trimmed(r.text(mc.name));
    m.state_abbrev = mc.stname >= 0 ? trimmed(r.text(mc.stname)) : std::string();
    m.where = r.where();
    m.chambers = bit;
    Building& b = cong[c];
    b.number = c;
    const auto [it, fresh] = b.member_of.emplace(m.id, size_of(b.members));
    if (!fresh && bit != 0) {
      Member& first = at0(b.members, it->second);
      std::string& first_name = at0(b.full_names, it->second);
      const std::string name = fold_full(r.text(mc.name));
      if ((first.chambers & bit) == 0 || bit == kPresident) {
        // The same person? One id with another name and another state in
        // one congress is two people.
        if (name != first_name && (m.state != first.state || m.state_abbrev != first.state_abbrev)) {
          throw ImportError(r.where() + ": member " + std::to_string(m.id) + " of congress " +
                            std::to_string(c) + " is \"" + name + "\" of state " + std::to_string(m.state) +
                            " in the " + chamber_names(bit) + " and \"" + first_name + "\" of state " +
                            std::to_string(first.state) + " in the " + chamber_names(first.chambers) + " (" +
                            first.where + "): one identification number names two people; give each his own");
        }
        if ((first.chambers & bit) == 0) {
          const unsigned chambers = first.chambers | bit;
          if (bit < first.chambers) {  // the House row's fields
            first = std::move(m);
            first_name = name;
          }
          first.chambers = chambers;
        }
        return it->second;
      }
    }
    if (!fresh) {
      throw ImportError(r.where() + ": member " + std::to_string(m.id) + " appears twice in congress " +
                        std::to_string(c) + " (first at " + at0(b.members, it->second).where + ")");
    }
    b.full_names.push_back(fold_full(r.text(mc.name)));
    b.members.push_back(std::move(m));
    return it->second;
  }

  static std::string trimmed(const std::string& s) {
    const std::size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
  }

  static std::string fold_full(const std::string& s) {
    // The width grows with the text, so a long name is not held to the 11 columns of Member::name.
    // The padding at the end is then taken off again.
    std::string f = ascii_field(s, s.size() * 4);
    while (!f.empty() && f.back() == ' ') f.pop_back();
    return f;
  }

  // The position of roll call `num` (of chamber `bit` in a two-chamber
  // import) in congress b, added when new.
  int rollcall(Building& b, int num, const Record& r, unsigned bit = 0) {
    const auto [it, fresh] = b.rc_of.emplace(static_cast<int>(bit) * 100000 + num, size_of(b.rollnumbers));
    if (fresh) {
      // A two-chamber congress is counted whole once read (finish()).
      if (bit == 0 && size_of(b.rollnumbers) == kMaxRcPerCongress) {
        throw ImportError(r.where() + ": roll call " + std::to_string(num) + " is roll call " +
                          std::to_string(kMaxRcPerCongress + 1) + " of congress " + std::to_string(b.number) +
                          "; a congress holds at most " + std::to_string(kMaxRcPerCongress));
      }
      b.rollnumbers.push_back(num);
      b.rc_bit.push_back(bit);
      b.cells.emplace_back();
    }
    return it->second;
  }

  void set_vote(Building& b, int jj, int k, char digit, const Record& r, const char* what) {
    std::string& col = at0(b.cells, jj);
    // A matrix adds members while votes are being stored, so a column may be shorter than the
    // member list. If it was last filled for member 0 and member 3 of 4 votes next, it grows from
    // 1 to 4 cells, with 1 and 2 left at kAbsent.
    if (col.size() < b.members.size()) col.resize(b.members.size(), kAbsent);
    char& cell = at0(col, k);
    // Any stored digit counts as a vote, '0' included, so a repeated row is refused even when both
    // rows agree.
    if (cell != kAbsent) {
      throw ImportError(r.where() + ": a second " + what + " of member " +
                        std::to_string(at0(b.members, k).id) + " on roll call " +
                        std::to_string(at0(b.rollnumbers, jj)) + " of congress " + std::to_string(b.number));
    }
    cell = digit;
  }

  void read_members(const std::string& path) {
    CsvReader in;
    in.open(path, encoding());
    CsvRow row;
    if (!in.next(row)) throw ImportError(path + ": empty file (a members table needs a header row)");
    const Header h(in, row, opt);
    const MemberColumns mc{h.find("congress"),      h.find("icpsr"),        h.find("state_icpsr"),
                           h.find("district_code"), h.find("state_abbrev"), h.find("party_code"),
                           h.find("bioname")};
    const int chamber_col = h.find("chamber", opt.two_chambers);
    long rows = 0;
    while (in.next(row)) {
      ++rows;
      const Record r{h, row};
      unsigned bit = 0;
      if (opt.two_chambers) {
        bit = chamber_bit(r, chamber_col, true);
        if (bit == 0) continue;
      } else if (chamber_col >= 0 && !keep_chamber(r, r.text(chamber_col), true)) {
        continue;
      }
      const int c = congress_of(r, mc.congress);
      if (c == 0) continue;
      add_member(r, mc, c, bit);
    }
    if (rows == 0) no_rows(in, "a members table");
    member_files.push_back(path);
  }

  void read_votes(const std::string& path) {
    CsvReader in;
    in.open(path, encoding());
    CsvRow row;
    if (!in.next(row)) throw ImportError(path + ": empty file (a votes table needs a header row)");
    const Header h(in, row, opt);
    const int cc = h.find("congress"), rc = h.find("rollnumber"), ic = h.find("icpsr"),
              vc = h.find("cast_code");
    const int chamber_col = h.find("chamber", opt.two_chambers);
    long rows = 0;
    // Two-chamber import: the chambers of the table's rows, and the
    // President's votes, whose roll calls are those of the table's chamber.
    unsigned table_chambers = 0;
    struct Deferred {
      int congress, num, id;
      char digit;
      std::string where;
    };
    std::vector<Deferred> deferred;
    while (in.next(row)) {
      ++rows;
      const Record r{h, row};
      unsigned ch = 0;
      if (opt.two_chambers) {
        ch = chamber_bit(r, chamber_col, false);
        if (ch == 0) continue;
      } else if (chamber_col >= 0 && !keep_chamber(r, r.text(chamber_col), false)) {
        continue;
      }
      const int c = congress_of(r, cc);
      if (c == 0) continue;
      const int num = r.bounded(rc, 1, 99999, "roll-call number");
      const int idv = r.bounded(ic, 1, kMaxId, "identification number");
      const char digit = cast_digit(r, vc);
      const auto bit = cong.find(c);
      int k = -1;
      if (bit != cong.end()) {
        const auto mit = bit->second.member_of.find(idv);
        if (mit != bit->second.member_of.end()) k = mit->second;
      }
      if (k < 0) {
        throw ImportError(r.where() + ": a vote of member " + std::to_string(idv) + " in congress " +
                          std::to_string(c) + ", whom the members table" +
                          (member_files.size() == 1 ? " " + member_files[0] : std::string("s")) +
                          " does not have");
      }
      Building& b = bit->second;
      if (opt.two_chambers) {
        if (ch == kPresident) {
          deferred.push_back({c, num, idv, digit, r.where()});
          continue;
        }
        table_chambers |= ch;
        const unsigned his = at0(b.members, k).chambers;
        if ((his & (ch | kPresident)) == 0) {
          throw ImportError(r.where() + ": a vote of member " + std::to_string(idv) + " on roll call " +
                            std::to_string(num) + " of the " + chamber_names(ch) + " in congress " +
                            std::to_string(c) + ", whom the member tables list only in the " +
                            chamber_names(his) + " (" + at0(b.members, k).where + ")");
        }
      }
      const int jj = rollcall(b, num, r, ch);
      set_vote(b, jj, k, digit, r, "vote");
    }
    if (rows == 0) no_rows(in, "a votes table");
    if (!deferred.empty() && table_chambers != kHouse && table_chambers != kSenate) {
      throw ImportError(deferred.front().where +
                        ": a vote of the President (chamber \"President\") in a table " +
                        (table_chambers == 0 ? std::string("with no row of the House or the Senate")
                                             : std::string("with rows of both chambers")) +
                        ": roll call " + std::to_string(deferred.front().num) + " of congress " +
                        std::to_string(deferred.front().congress) +
                        " is then of either chamber; give the President's votes in the vote table of the "
                        "chamber they were cast in");
    }
    for (const Deferred& d : deferred) {
      Building& b = cong[d.congress];
      const int k = b.member_of.at(d.id);
      const Record where_only{h, row};
      const int jj = rollcall(b, d.num, where_only, table_chambers);
      std::string& col = at0(b.cells, jj);
      if (col.size() < b.members.size()) col.resize(b.members.size(), kAbsent);
      if (at0(col, k) != kAbsent) {
        throw ImportError(d.where + ": a second vote of member " + std::to_string(d.id) + " on roll call " +
                          std::to_string(d.num) + " of the " + chamber_names(table_chambers) +
                          " in congress " + std::to_string(d.congress));
      }
      at0(col, k) = d.digit;
    }
  }

  void read_matrix(const std::string& path) {
    CsvReader in;
    in.open(path, encoding());
    CsvRow row;
    if (!in.next(row)) throw ImportError(path + ": empty file (a vote matrix needs a header row)");
    const Header h(in, row, opt);
    int name_col = h.find("name", false);
    if (name_col < 0) name_col = h.find("bioname", false);
    // Reached only when neither name exists; this required lookup then throws, so name_col is a
    // real position below.
    if (name_col < 0) h.find("name");  // the message names the column
    const MemberColumns mc{h.find("congress"),
                           h.find("icpsr"),
                           h.find("state_icpsr"),
                           h.find("district_code"),
                           h.find("state_abbrev", false),
                           h.find("party_code"),
                           name_col};
    const int chamber_col = h.find("chamber", false);
    // Absent columns are -1 here and match no q, so they hide no vote column.
    const int own[] = {mc.congress, mc.icpsr, mc.state, mc.district,
                       mc.stname,   mc.party, mc.name,  chamber_col};
    // Every other column is a roll call, numbered by the digits its name
    // ends with ("V12", "rc12", "12"), else by its place among them.
    std::vector<int> vote_cols, numbers;
    std::map<int, std::string> seen;
    for (int q = 0; q < size_of(h.names()); ++q) {
      if (std::find(std::begin(own), std::end(own), q) != std::end(own)) continue;
      const std::string& nm = at0(h.names(), q);
      std::size_t d = nm.size();
      while (d > 0 && std::isdigit(static_cast<unsigned char>(nm[d - 1]))) --d;
      // The fallback number is the column's place among the vote columns, counted from 1. More
      // than nine digits at the end also fall back to it, which keeps stoll in range.
      long long num = static_cast<long long>(vote_cols.size()) + 1;
      if (d < nm.size() && nm.size() - d <= 9) num = std::stoll(nm.substr(d));
      if (num < 1 || num > 99999) {
        throw ImportError(at(path, h.line()) + ", column \"" + nm + "\": roll-call number " +
                          std::to_string(num) + " is outside 1-99999");
      }
      // Given numbers and places can collide: "V2" takes 2, and a following "yes" is second in
      // place, also 2, and is refused. The map is local to the file, so another matrix may use the
      // same numbers.
      const auto [it, fresh] = seen.emplace(static_cast<int>(num), nm);
      if (!fresh) {
        throw ImportError(at(path, h.line()) + ", column \"" + nm + "\": roll-call number " +
                          std::to_string(num) + " again (column \"" + it->second + "\")");
      }
      // vote_cols and numbers stay parallel: entry q gives a column's position in the row and its
      // roll-call number.
      vote_cols.push_back(q);
      numbers.push_back(static_cast<int>(num));
    }
    long rows = 0;
    while (in.next(row)) {
      ++rows;
      const Record r{h, row};
      // The chamber as in a members table: --chamber and --with-president hold.
      if (chamber_col >= 0 && !keep_chamber(r, r.text(chamber_col), true)) continue;
      const int c = congress_of(r, mc.congress);
      if (c == 0) continue;
      const int k = add_member(r, mc, c);
      Building& b = cong[c];
      for (std::size_t q = 0; q < vote_cols.size(); ++q) {
        const std::string& cell = r.text(vote_cols[q]);
        // Because the roll call is registered only after this test, a column left blank for a
        // whole congress adds no roll call to it.
        if (cell.empty() || cell == "NA" || cell == ".") continue;  // not a roll call of his
        const char digit = cast_digit(r, vote_cols[q]);
        const int jj = rollcall(b, numbers[q], r);
        set_vote(b, jj, k, digit, r, "vote");
      }
    }
    if (rows == 0) no_rows(in, "a vote matrix");
  }

  // The roll-call tables' rows of the imported roll calls as the text of
  // rollcall_info.csv (see read_tables()).
  RollcallInfo read_rollcall_info(const Legislature& leg) const {
    static constexpr const char* kFields[] = {"date", "bill_number", "vote_question", "vote_desc"};
    // The imported roll calls by congress and number, each with its row.
    struct Described {
      std::array<std::string, 4> fields;
    };
    // Keyed by congress, chamber (0 in a one-chamber import) and number:
    // the order of the input files.
    using Key = std::tuple<int, unsigned, int>;
    std::map<Key, Described> info;
    RollcallInfo out;
    for (const Congress& g : leg.congresses)
      for (std::size_t jj = 0; jj < g.rollnumbers.size(); ++jj)
        info[{g.number, g.rc_chamber.empty() ? 0U : g.rc_chamber[jj], g.rollnumbers[jj]}];
    out.total = static_cast<long>(info.size());
    // Keys seen in the tables (those of other roll calls too), for duplicates.
    std::map<Key, std::string> seen;
    long kept = 0;
    const std::string& ours = opt.chamber.empty() ? chamber : opt.chamber;
    for (const std::string& path : opt.rollcalls) {
      CsvReader in;
      in.open(path, encoding());
      CsvRow row;
      if (!in.next(row)) throw ImportError(path + ": empty file (a roll-call table needs a header row)");
      const Header h(in, row, opt);
      const int cc = h.find("congress"), ch = h.find("chamber"), rc = h.find("rollnumber");
      std::array<int, 4> fc{};
      for (int q = 0; q < size_of(fc); ++q) at0(fc, q) = h.find(at0(kFields, q), false);
      long rows = 0;
      while (in.next(row)) {
        ++rows;
        const Record r{h, row};
        const std::string& chamber_of_row = r.text(ch);
        // The imported chamber's rows (any chamber when the tables named none).
        unsigned bit = 0;
        if (opt.two_chambers) {
          bit = iequal(chamber_of_row, "House") ? kHouse : iequal(chamber_of_row, "Senate") ? kSenate : 0;
          if (bit == 0) continue;
        } else if (!ours.empty() && !iequal(chamber_of_row, ours)) {
          continue;
        }
        const std::string of_chamber = bit != 0       ? " of the " + chamber_names(bit)
                                       : ours.empty() ? ""
                                                      : " of the " + ours;
        const int c = r.bounded(cc, 1, kMaxCongress, "congress");
        const int num = r.bounded(rc, 1, 99999, "roll-call number");
        const auto [it, fresh] = seen.emplace(Key{c, bit, num}, r.where());
        if (!fresh) {
          throw ImportError(
              r.where() + ": roll call " + std::to_string(num) + " of congress " + std::to_string(c) +
              of_chamber + " again (first at " + it->second +
              "); a roll-call table holds each roll call once" +
              (of_chamber.empty() ? " (of one chamber: give --chamber House or --chamber Senate)" : ""));
        }
        ++kept;
        const auto d = info.find({c, bit, num});
        if (d == info.end()) continue;
        for (int q = 0; q < size_of(fc); ++q) at0(d->second.fields, q) = trimmed(r.text(at0(fc, q)));
        ++out.described;
      }
      if (rows == 0) no_rows(in, "a roll-call table");
    }
    if (out.described == 0) {
      throw ImportError(
          "the roll-call table" + (opt.rollcalls.size() == 1 ? " " + opt.rollcalls[0] : std::string("s")) +
          ": none of " + std::to_string(kept) + " roll call(s)" +
          (ours.empty() || opt.two_chambers ? std::string() : " of the " + ours) + " is one of the " +
          std::to_string(out.total) + " roll calls imported (congresses " +
          std::to_string(leg.congresses.front().number) + "-" + std::to_string(leg.congresses.back().number) +
          "): its congress and rollnumber columns match none; is it the table of this chamber and these "
          "congresses?");
    }
    out.text = opt.two_chambers ? "congress,rollcall,chamber" : "congress,rollcall";
    for (const char* f : kFields) {
      out.text += ',';
      out.text += f;
    }
    out.text += '\n';
    for (const auto& [key, d] : info) {
      out.text += std::to_string(std::get<0>(key));
      out.text += ',';
      out.text += std::to_string(std::get<2>(key));
      if (opt.two_chambers) {
        out.text += ',';
        out.text += chamber_names(std::get<1>(key));
      }
      for (const std::string& f : d.fields) {
        out.text += ',';
        out.text += csv_field(f);
      }
      out.text += '\n';
    }
    return out;
  }

  // The order of a member's rows in a two-chamber congress: the House's
  // first (members of both among them), the Senate's, the President's.
  static int chamber_rank(unsigned chambers) {
    if ((chambers & kHouse) != 0 || chambers == 0) return 0;
    return (chambers & kSenate) != 0 ? 1 : 2;
  }

  // A two-chamber congress beyond the capacities of the input files: the
  // congress and the counts, before anything is written.
  static void check_capacity(const Building& b, const std::vector<std::size_t>& kept) {
    long house = 0, senate = 0, both = 0, president = 0;
    for (const std::size_t k : kept) {
      const unsigned ch = b.members[k].chambers;
      if ((ch & (kHouse | kSenate)) == (kHouse | kSenate))
        ++both;
      else if ((ch & kHouse) != 0)
        ++house;
      else if ((ch & kSenate) != 0)
        ++senate;
      else
        ++president;
    }
    if (size_of(kept) > kMaxLegPerCongress) {
      throw ImportError("congress " + std::to_string(b.number) + ": " + std::to_string(kept.size()) +
                        " members with a yea or nay (" + std::to_string(house) + " of the House, " +
                        std::to_string(senate) + " of the Senate, " + std::to_string(both) + " of both, " +
                        std::to_string(president) + " of the President's rows); a congress holds at most " +
                        std::to_string(kMaxLegPerCongress) + " (the columns of a roll-call vote record)");
    }
    if (size_of(b.rollnumbers) > kMaxRcPerCongress) {
      const long h = std::count(b.rc_bit.begin(), b.rc_bit.end(), kHouse);
      throw ImportError("congress " + std::to_string(b.number) + ": " + std::to_string(b.rollnumbers.size()) +
                        " roll calls (" + std::to_string(h) + " of the House, " +
                        std::to_string(static_cast<long>(b.rollnumbers.size()) - h) +
                        " of the Senate); a congress holds at most " + std::to_string(kMaxRcPerCongress));
    }
  }

  CsvEncoding encoding() const { return opt.latin1 ? CsvEncoding::kLatin1 : CsvEncoding::kUtf8; }

  // A table with its header and nothing else.
  [[noreturn]] static void no_rows(const CsvReader& in, const char* what) {
    throw ImportError(in.name() + ": a header and no rows (" + what + " needs a row per " +
                      (std::string(what) == "a votes table" ? "vote" : "member and congress") + ")");
  }

  // The congresses in the order of the input files; members without a yea
  // or a nay left out.
  ReadResult finish() {
    ReadResult out;
    out.president = president;
    for (auto& [c, b] : cong) {
      const std::size_t n = b.members.size();
      std::vector<std::size_t> kept;
      for (std::size_t k = 0; k < n; ++k) {
        bool cast = false;
        for (const std::string& col : b.cells) {
          if (k < col.size() && col[k] != kAbsent) {
            const char d = col[k];
            cast = cast || (d >= '1' && d <= '6');
          }
          if (cast) break;
        }
        if (cast) {
          kept.push_back(k);
        } else {
          out.left_out.push_back({c, b.members[k].id, b.full_names[k], b.members[k].where});
        }
      }
      if (kept.empty()) continue;
      if (opt.two_chambers) check_capacity(b, kept);
      if (size_of(kept) > kMaxLegPerCongress) {
        throw ImportError(b.members[at0(kept, kMaxLegPerCongress)].where + ": member " +
                          std::to_string(b.members[at0(kept, kMaxLegPerCongress)].id) + " is member " +
                          std::to_string(kMaxLegPerCongress + 1) + " of congress " + std::to_string(c) +
                          " with votes; a congress holds at most " + std::to_string(kMaxLegPerCongress) +
                          " (the columns of a roll-call vote record)");
      }
      // Members by state, district and id; roll calls by number. Two
      // chambers: the House's rows (with those of members of both), then
      // the Senate's, then the President's, each so; the House's roll
      // calls, then the Senate's.
      // The lambdas take the members and roll numbers by name: a structured
      // binding cannot be captured before C++20, which some compilers lack.
      const std::vector<Member>& members = b.members;
      std::stable_sort(kept.begin(), kept.end(), [&members](std::size_t a, std::size_t z) {
        const Member& x = members[a];
        const Member& y = members[z];
        if (chamber_rank(x.chambers) != chamber_rank(y.chambers))
          return chamber_rank(x.chambers) < chamber_rank(y.chambers);
        if (x.state != y.state) return x.state < y.state;
        if (x.district != y.district) return x.district < y.district;
        return x.id < y.id;
      });
      std::vector<std::size_t> rc(b.rollnumbers.size());
      std::iota(rc.begin(), rc.end(), std::size_t{0});
      const auto& rollnumbers = b.rollnumbers;
      const auto& rc_bit = b.rc_bit;
      std::sort(rc.begin(), rc.end(), [&rollnumbers, &rc_bit](std::size_t a, std::size_t z) {
        if (rc_bit[a] != rc_bit[z]) return rc_bit[a] < rc_bit[z];
        return rollnumbers[a] < rollnumbers[z];
      });
      Congress g;
      g.number = c;
      for (std::size_t k : kept) g.members.push_back(b.members[k]);
      for (std::size_t j : rc) g.rollnumbers.push_back(b.rollnumbers[j]);
      if (opt.two_chambers) {
        for (std::size_t j : rc) g.rc_chamber.push_back(b.rc_bit[j]);
        for (std::size_t k : kept)
          if ((b.members[k].chambers & (kHouse | kSenate)) == (kHouse | kSenate))
            out.both.push_back({c, b.members[k].id, b.full_names[k]});
      }
      g.digits.assign(kept.size() * rc.size(), kNoRow);
      for (std::size_t q = 0; q < kept.size(); ++q) {
        for (std::size_t jj = 0; jj < rc.size(); ++jj) {
          const std::string& col = b.cells[rc[jj]];
          const char d = kept[q] < col.size() ? col[kept[q]] : kAbsent;
          g.digits[q * rc.size() + jj] = d == kAbsent ? kNoRow : d;
        }
      }
      out.leg.congresses.push_back(std::move(g));
    }
    return out;
  }
};

}  // namespace

ReadResult read_tables(const ImportOptions& opt) {
  Reader rd{opt, {}, {}, {}, {}, {}};
  if (opt.two_chambers && !opt.matrix.empty())
    throw ImportError(
        "--chambers reads member and vote tables (--members, --votes), not --matrix: a matrix's "
        "roll-call columns do not say their chamber");
  if (!opt.matrix.empty()) {
    if (!opt.members.empty() || !opt.votes.empty())
      throw ImportError("give either --matrix or --members with --votes, not both");
    for (const std::string& f : opt.matrix) rd.read_matrix(f);
  } else {
    if (opt.members.empty() || opt.votes.empty())
      throw ImportError("give the member tables (--members) and the vote tables (--votes), or --matrix");
    for (const std::string& f : opt.members) rd.read_members(f);
    for (const std::string& f : opt.votes) rd.read_votes(f);
  }
  ReadResult out = rd.finish();
  if (out.leg.congresses.empty()) {
    throw ImportError("no member with a yea or nay vote in congresses " + std::to_string(opt.first) + "-" +
                      std::to_string(opt.last) +
                      (opt.chamber.empty() ? std::string() : " of the " + opt.chamber));
  }
  // A run counts only the votes of roll calls that are not lopsided: without
  // one it would estimate nothing and report a fit of no votes.
  long usable = 0, total = 0;
  for (const Congress& g : out.leg.congresses) {
    usable += usable_rollcalls(g);
    total += static_cast<long>(g.rollnumbers.size());
  }
  if (usable == 0) {
    throw ImportError("none of the " + std::to_string(total) + " roll call(s) of congresses " +
                      std::to_string(out.leg.congresses.front().number) + "-" +
                      std::to_string(out.leg.congresses.back().number) +
                      " has a minority of at least 2.5% (every vote is unanimous or nearly so): the "
                      "estimation would count no vote");
  }
  out.leg.two_chambers = opt.two_chambers;
  if (!opt.rollcalls.empty()) {
    out.rollcall_info = rd.read_rollcall_info(out.leg);
  } else if (opt.two_chambers) {
    // The chamber of every roll call, for the results.
    std::string& t = out.rollcall_info.text;
    t = "congress,rollcall,chamber\n";
    for (const Congress& g : out.leg.congresses)
      for (std::size_t jj = 0; jj < g.rollnumbers.size(); ++jj)
        t += std::to_string(g.number) + "," + std::to_string(g.rollnumbers[jj]) + "," +
             chamber_names(g.rc_chamber[jj]) + "\n";
  }
  return out;
}

}  // namespace kestal::import
