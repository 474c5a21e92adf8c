// kestal-tables: the member and vote tables of a five-file input, in the
// layout of the public congressional roll-call tables that `kestal import`
// reads:
//   kestal-tables DIR MEMBERS.csv VOTES.csv [CHAMBER]
// DIR holds KESTALSTART.DAT and the files it names (control lines 1, 5 and
// 6: the roll-call start-coordinate file for the roll-call numbers, the
// congress table, the legislator vote file). One member row per
// legislator-congress row (bioname is the name of the legislator vote file,
// state_abbrev the state name, both without leading and trailing blanks);
// one vote row per vote digit 0-9 (cast code = digit), none for a blank
// column. CHAMBER (default House) fills the chamber column. Every record is
// decoded by the codec: a malformed field stops with status 2, naming the
// file, the line and the columns.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "codec/codec.hpp"
#include "records/files.hpp"
#include "records/stop.hpp"

namespace {

namespace fs = std::filesystem;
namespace codec = kestal::codec;

void open_input(kestal::InFile& f, const fs::path& p, const char* role) {
  if (!f.open(p.string(), p.string()))
    kestal::fail("cannot open the " + std::string(role) + " " + p.string());
}

std::string trimmed(std::string_view s) {
  const std::size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  return std::string(s.substr(b, s.find_last_not_of(' ') - b + 1));
}

std::string csv_quoted(std::string_view s) {
  std::string q = "\"";
  for (const char c : s) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + '"';
}

int convert(const fs::path& dir, const fs::path& members_path, const fs::path& votes_path,
            const std::string& chamber) {
  const fs::path control = dir / "KESTALSTART.DAT";
  kestal::InFile ctl;
  if (!ctl.open(control.string(), control.string())) {
    std::fprintf(stderr, "kestal-tables: no control file %s\n", control.c_str());
    return 2;
  }
  std::vector<std::string> lines;
  std::string line;
  while (lines.size() < codec::kControlNames && ctl.next(line)) lines.push_back(line);
  if (lines.size() < codec::kControlNames)
    kestal::fail(ctl.name() + ": " + std::to_string(lines.size()) +
                 " lines; the seven file names are needed");
  const auto name = [&](codec::ControlName n) {
    return dir / codec::name_of(lines[static_cast<std::size_t>(n)]);
  };

  codec::Decoder decoder;
  // Roll calls per congress: record c of the congress table is congress c.
  std::vector<int> nrc(1, 0);
  {
    kestal::InFile f;
    open_input(f, name(codec::kCongressTable), "congress table file");
    codec::CongressRecord r;
    while (f.next(line)) {
      decoder.read(line, f.where(), r);
      nrc.push_back(r.rollcalls);
    }
  }
  // The roll-call numbers of each congress, in file order.
  std::map<int, std::vector<int>> numbers;
  {
    kestal::InFile f;
    open_input(f, name(codec::kRcStart), "roll-call start-coordinate file");
    codec::RollCallStart r;
    while (f.next(line)) {
      decoder.read(line, f.where(), r);
      numbers[r.congress].push_back(r.number);
    }
  }

  std::ofstream members(members_path, std::ios::binary), votes(votes_path, std::ios::binary);
  if (!members) kestal::fail("cannot create " + members_path.string());
  if (!votes) kestal::fail("cannot create " + votes_path.string());
  members << "congress,chamber,icpsr,state_icpsr,district_code,state_abbrev,party_code,bioname\n";
  votes << "congress,chamber,rollnumber,icpsr,cast_code\n";
  kestal::InFile f;
  open_input(f, name(codec::kLegVotes), "legislator vote file");
  codec::LegislatorVotes r;
  while (f.next(line)) {
    decoder.read(line, f.where(), r, 0);
    const codec::LegislatorId& id = r.ident;
    const std::string head = std::to_string(id.congress) + "," + chamber + ",";
    members << head << id.id << ',' << id.state << ',' << id.district << ',' << csv_quoted(trimmed(id.stname))
            << ',' << id.party << ',' << csv_quoted(trimmed(id.name)) << '\n';
    const int n = id.congress >= 0 && static_cast<std::size_t>(id.congress) < nrc.size()
                      ? nrc[static_cast<std::size_t>(id.congress)]
                      : 0;
    const std::vector<int>& num = numbers[id.congress];
    for (int jj = 0; jj < n; ++jj) {
      const char d = codec::LegislatorVotes::vote_at(line, jj);
      if (d < '0' || d > '9') continue;
      const std::size_t k = static_cast<std::size_t>(jj);
      if (k >= num.size())
        kestal::fail(f.name() + ", line " + std::to_string(f.line_no()) + ": a vote on roll call " +
                     std::to_string(jj + 1) + " of congress " + std::to_string(id.congress) + ", which " +
                     name(codec::kRcStart).string() + " does not hold");
      votes << head << num[k] << ',' << id.id << ',' << d << '\n';
    }
  }
  members.close();
  votes.close();
  if (!members) kestal::fail("cannot write " + members_path.string());
  if (!votes) kestal::fail("cannot write " + votes_path.string());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5) {
    std::fprintf(stderr, "usage: kestal-tables DIR MEMBERS.csv VOTES.csv [CHAMBER]\n");
    return 2;
  }
  try {
    return convert(argv[1], argv[2], argv[3], argc == 5 ? argv[4] : "House");
  } catch (const kestal::Stop& s) {
    std::fprintf(stderr, "kestal-tables: %s\n", s.message.c_str());
    return s.status();
  }
}
