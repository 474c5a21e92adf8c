// The codec of the input files and the control file: every record decodes to
// what was encoded, the bytes written are the loaders' columns, a bad field
// stops naming its file, line and columns, and a field put in place leaves
// the rest of the line as it was.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "codec/codec.hpp"
#include "support/stops.hpp"

namespace kestal::codec {
namespace {

using kestal::testing::stops_with;

const Where kAt{"IN.DAT", 3};

// A value as the loaders store it: single precision, read back from its
// three decimals.
double f3(double v) { return static_cast<double>(static_cast<float>(v)); }

// The count of votes matters only for records with a votes member, because the line itself does
// not tell how many votes to read. For the others the default -1 is ignored.
template <class R>
R decoded(const std::string& line, int votes = -1) {
  Decoder d;
  R r;
  // The branch not taken is discarded when the template is instantiated, so a record type without
  // votes needs no read that takes a count.
  if constexpr (requires { r.votes; })
    d.read(line, kAt, r, votes);
  else
    d.read(line, kAt, r);
  return r;
}

TEST(Codec, EveryRecordDecodesToWhatWasEncoded) {
  // The texts fill their fields exactly, 7 and 11 columns. A shorter one would come back blank
  // padded and compare unequal. The second id also has leading and trailing blanks, which must
  // survive.
  const LegislatorId a{1, 99999, 41, 3, "ALABAMA", 100, "SMITH  JOHN"};
  const LegislatorId b{108, 1, 5, 0, " N DAK ", 9999, "O'NEILL    "};
  for (const CongressRecord& r : {CongressRecord{1, 0, 0}, CongressRecord{200, 2901, 600}}) {
    EXPECT_EQ(decoded<CongressRecord>(encode(r)), r) << encode(r);
  }
  // Equality is exact, so values such as 0.999, which single precision cannot hold, go through f3
  // first. -99.999 takes up all 7 columns of its field.
  for (const RollCallStart& r :
       {RollCallStart{1, 1, {0.0, 0.0}, {0.0, 0.0}},
        RollCallStart{108, 99999, {f3(-0.125), f3(1.5)}, {f3(0.999), f3(-99.999)}}}) {
    EXPECT_EQ(decoded<RollCallStart>(encode(r)), r) << encode(r);
  }
  for (const RollCallVotes& r :
       {RollCallVotes{1, 1, "1"}, RollCallVotes{108, 2, "1234567890" + std::string(590, '6')}}) {
    EXPECT_EQ(decoded<RollCallVotes>(encode(r), static_cast<int>(r.votes.size())), r) << encode(r);
  }
  for (const LegislatorRecord& r :
       {LegislatorRecord{a, {f3(0.25), f3(-0.875)}, 0}, LegislatorRecord{b, {f3(-1.0), f3(0.001)}, 12345}}) {
    EXPECT_EQ(decoded<LegislatorRecord>(encode(r)), r) << encode(r);
  }
  for (const LegislatorVotes& r :
       {LegislatorVotes{a, "9"}, LegislatorVotes{b, std::string(2901, '0') + "1"}}) {
    // Only the length is printed on failure, since the second line runs to 2942 characters: 40
    // columns of id and 2902 votes.
    EXPECT_EQ(decoded<LegislatorVotes>(encode(r), static_cast<int>(r.votes.size())), r) << encode(r).size();
  }
  for (const RunParameters& p : {RunParameters{1, 0, 1, 1, 1, 1}, RunParameters{2, 3, 100, 200, -5, 99999}}) {
    EXPECT_EQ(decode_parameters(encode(p), kAt), p) << encode(p);
  }
  for (const Weights& w : {Weights{{5.0}}, Weights{{f3(12.3456), f3(-0.5)}}}) {
    EXPECT_EQ(decode_weights(encode(w), kAt, static_cast<int>(w.w.size())), w) << encode(w);
  }
}

TEST(Codec, ControlFileDecodesToWhatWasEncodedWithEitherLineEnd) {
  ControlFile c;
  // The prefix makes the names differ from the defaults, so a decoder that fell back on the
  // defaults would fail the comparison.
  for (std::size_t i = 0; i < c.names.size(); ++i) c.names[i] = std::string("dir/") + kDefaultNames[i];
  c.title = "A TITLE OF SIXTY-FOUR COLUMNS AT MOST";
  for (const int ns : {1, 2}) {
    c.params = {ns, 1, 100, 108, 1, 3};
    // The number of weights has to follow the first parameter: two when ns is 2, otherwise one.
    c.weights.w = ns == 2 ? std::vector<double>{5.0, 0.5} : std::vector<double>{7.25};
    for (const char* end : {"\n", "\r\n"}) {
      const std::string text = encode(c, end);
      std::vector<std::string> lines;
      // Splits at each '\n' and strips a '\r' before it, so both line ends give the same lines.
      // Text after the last '\n' would be dropped, which the count of ten below would reveal.
      for (std::size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) {
        std::string l = text.substr(at, nl - at);
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(l);
      }
      ASSERT_EQ(lines.size(), 10u);
      EXPECT_EQ(decode_control(lines, "KESTALSTART.DAT"), c) << text;
    }
  }
}

// The exact bytes: the columns the loaders and the documentation give.
TEST(Codec, RecordsAreWrittenInTheLoadersColumns) {
  const LegislatorId id{101, 29754, 41, 1, "ALABAMA", 100, "BROWN      "};
  EXPECT_EQ(encode(CongressRecord{7, 321, 45}), "  7  321  45");
  // The two arrays are interleaved on the line: the first element of each, then the second of
  // each. {0.5, -0.25} and {0.0, 1.0} thus give 0.500, 0.000, -0.250, 1.000.
  EXPECT_EQ(encode(RollCallStart{101, 12, {0.5, -0.25}, {0.0, 1.0}}), "101   12  0.500  0.000 -0.250  1.000");
  EXPECT_EQ(encode(RollCallVotes{101, 12, "16 9"}), " 101   12 16 9");
  EXPECT_EQ(encode(LegislatorRecord{id, {-0.5, 0.125}, 0}),
            " 101 29754 41 1 ALABAMA  100 BROWN       -0.500  0.125    0");
  EXPECT_EQ(encode(LegislatorVotes{id, "1609"}), " 101 29754 41 1 ALABAMA  100 BROWN      1609");
  // Names shorter than their fields are blank padded, longer ones cut.
  EXPECT_EQ(encode(LegislatorVotes{{1, 2, 3, 4, "NY", 200, "A VERY LONG NAME"}, ""}),
            "   1     2  3 4 NY       200 A VERY LONG");
  EXPECT_EQ(encode(RunParameters{2, 1, 1, 4, 1, 3}), "    2    1    1    4    1    3");
  EXPECT_EQ(encode(Weights{{5.0, 0.5}}), "  5.0000  0.5000");
}

// One malformed line: read holds the decoding back until the test body runs it, and message is the
// text expected when it stops.
struct BadField {
  const char* what;
  std::function<void()> read;
  const char* message;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's label instead of the
// raw bytes of the struct.
void PrintTo(const BadField& c, std::ostream* os) { *os << c.what; }

class CodecBadField : public ::testing::TestWithParam<BadField> {};

TEST_P(CodecBadField, StopsNamingTheFileLineAndColumns) {
  EXPECT_TRUE(stops_with(GetParam().read, 2, GetParam().message));
}

// Captures the line by value, because the returned function is stored in the test parameters and
// runs long after the argument is gone.
template <class R>
std::function<void()> reading(std::string line, int votes = -1) {
  return [line, votes] { decoded<R>(line, votes); };
}

// Each line has a single bad field, so the columns reported can only be its own. In the congress
// table column 4 is a gap and the roll calls stand in 5-8, hence the quoted " 1x ". A legislator's
// votes start at column 41, so the x in "16x" is at 43.
INSTANTIATE_TEST_SUITE_P(
    Records, CodecBadField,
    ::testing::Values(
        BadField{"congress table roll calls", reading<CongressRecord>("  1  1x   4"),
                 "IN.DAT, line 3, columns 5-8: malformed integer field \" 1x \""},
        BadField{"roll-call number", reading<RollCallStart>("  1  1.2  0.000"), "columns 4-8:"},
        BadField{"roll-call midpoint 2", reading<RollCallStart>("  1    1  0.000  0.000  0.000  0.x00"),
                 "columns 30-36: malformed real field \"  0.x00\""},
        BadField{"roll-call vote", reading<RollCallVotes>("   1    1 16-1", 4),
                 "column 13: malformed integer field"},
        BadField{"legislator id", reading<LegislatorRecord>("   1  12a4 41 1 ALABAMA  100 BROWN"),
                 "columns 5-10:"},
        BadField{"legislator party", reading<LegislatorRecord>("   1  1234 41 1 ALABAMA  1o0 BROWN"),
                 "columns 25-28:"},
        BadField{"legislator coordinate 2",
                 reading<LegislatorRecord>("   1  1234 41 1 ALABAMA  100 BROWN       -0.500  0.1.5"),
                 "columns 48-54: malformed real field"},
        BadField{"legislator vote",
                 reading<LegislatorVotes>("   1  1234 41 1 ALABAMA  100 BROWN      16x", 3),
                 "IN.DAT, line 3, column 43: malformed integer field \"x\""},
        BadField{"control line 9", [] { decode_parameters("    2   1.    1", kAt); }, "columns 6-10:"},
        BadField{"control line 10", [] { decode_weights("  5.0000  0.5x00", kAt, 2); }, "columns 9-16:"}));

// Votes are numbered from 0. Ten columns precede the votes of a roll call, so vote 599, the 600th,
// is in column 610.
TEST(Codec, ColumnsOfTheFieldsTheReadersName) {
  EXPECT_EQ(CongressRecord::format().columns(CongressRecord::kLegislators).text(), "columns 9-12");
  EXPECT_EQ(RollCallStart::format().columns(RollCallStart::kCongress).text(), "columns 1-3");
  EXPECT_EQ(LegislatorRecord::format().columns(LegislatorRecord::kCongress).text(), "columns 1-4");
  EXPECT_EQ(LegislatorRecord::format().columns(LegislatorRecord::kExtra).text(), "columns 55-59");
  EXPECT_EQ(LegislatorVotes::format().columns(LegislatorVotes::vote_field(0)).text(), "column 41");
  EXPECT_EQ(RollCallVotes::format().columns(RollCallVotes::vote_field(599)).text(), "column 610");
  EXPECT_EQ(RunParameters::format().columns(RunParameters::kNlast).text(), "columns 16-20");
}

TEST(Codec, ShortVoteRecordsReadAsNotVoting) {
  // Only the congress's count of votes is read; missing columns are blanks.
  EXPECT_EQ(decoded<RollCallVotes>("   1    1 16", 4).votes, "1600");
  // The blank between 1 and 6 reads as 0, as do the two columns past the end. The '\r' counts as
  // line end, not as a fourth vote.
  EXPECT_EQ(decoded<LegislatorVotes>("   1  1234 41 1 ALABAMA  100 BROWN      1 6\r", 5).votes, "10600");
  // With a count of 1 the x in column 42 is never looked at, so the line does not stop.
  EXPECT_EQ(decoded<LegislatorVotes>("   1  1234 41 1 ALABAMA  100 BROWN      1x6", 1).votes, "1");
}

TEST(Codec, FieldsPutInPlaceKeepTheRestOfTheLine) {
  const RecordFormat& leg = LegislatorRecord::format();
  std::string line = " 101 29754 41 1 ALABAMA  100 BROWN        0.000  0.000    7 trailing\r\n";
  leg.put(line, LegislatorRecord::kX1, -0.4996);
  // 123456.000 needs ten columns and the field has seven: it is filled with asterisks and the
  // fields after it do not shift.
  leg.put(line, LegislatorRecord::kX2, 123456.0);
  EXPECT_EQ(line, " 101 29754 41 1 ALABAMA  100 BROWN       -0.500*******    7 trailing\r\n");
  std::string short_line = "  1    2\n";
  // The line has 8 columns and the field is 16-22, so 9-15 are filled with blanks and the line end
  // moves behind the new value. -0.0001 rounds to zero and is written without a sign.
  RollCallStart::format().put(short_line, RollCallStart::kMid1, -0.0001);
  EXPECT_EQ(short_line, "  1    2         0.000\n");

  std::string votes = " 101   12 16\n";
  EXPECT_EQ(RollCallVotes::vote_at(votes, 1), '6');
  EXPECT_EQ(RollCallVotes::vote_at(votes, 2), ' ');  // beyond the line, its end not counted
  RollCallVotes::put_vote(votes, 0, '6');
  // Vote 4 belongs in column 15, beyond the text, so columns 13 and 14 become blanks, again ahead
  // of the line end.
  RollCallVotes::put_vote(votes, 4, '1');
  EXPECT_EQ(votes, " 101   12 66  1\n");
  std::string lv = " 101 29754 41 1 ALABAMA  100 BROWN      9";
  LegislatorVotes::put_vote(lv, 0, '1');
  EXPECT_EQ(LegislatorVotes::vote_at(lv, 0), '1');
  EXPECT_EQ(lv.size(), 41u);

  // The old name and its blanks make up 64 columns (15 + 49). The shorter new name is padded to
  // the same 64 (11 + 53), leaving no remnant of the old one.
  std::string name = "old/RCSTART.DAT" + std::string(49, ' ') + "kept beyond 64\r\n";
  put_name(name, "RCSTART.DAT");
  EXPECT_EQ(name, "RCSTART.DAT" + std::string(53, ' ') + "kept beyond 64\r\n");
  // The name is cut at 64 columns: 17 up to the x's and 47 of them. Blanks and tabs are trimmed
  // only at the end, so those inside stay.
  EXPECT_EQ(name_of("LEG START.DAT \t  " + std::string(60, 'x')),
            "LEG START.DAT \t  " + std::string(47, 'x'));
  EXPECT_EQ(name_of("LEGSTART.DAT \t "), "LEGSTART.DAT");
}

}  // namespace
}  // namespace kestal::codec
