// The records of the five input files, each a named layout with a typed
// decode and encode:
//
//   congress table file           CongressRecord     "(I3,1X,2I4)"
//   roll-call start-coordinate    RollCallStart      "(I3,I5,4F7.3)"
//   roll-call vote file           RollCallVotes      "(I4,I5,1X,600I1)"
//   legislator file               LegislatorRecord   "(I4,I6,I3,I2,1X,7A1,1X,I4,1X,11A1,2F7.3,I5)"
//   legislator vote file          LegislatorVotes    "(I4,I6,I3,I2,1X,7A1,1X,I4,1X,11A1,3600I1)"
//
// Decoding follows the record reader's field rules (records/layout.hpp): a
// malformed field stops with the file, the line, the columns and the text.
// Encoding writes the loaders' layouts; the votes are written as characters
// (A1 in place of I1, the same columns), so that a vote string may hold a
// blank for a column read as not voting. decode(encode(x)) == x for every
// record whose texts have their fields' widths, whose votes are digits and
// whose reals are single-precision values of the field's decimals.
//
// The checks of a record's values against each other and the congress table
// are the readers' (input/, import/); they name a field's columns by
// Record::format().columns(Record::kField).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "codec/record_format.hpp"
#include "records/layout.hpp"

namespace kestal::codec {

struct CongressRecord {
  enum Field { kCongress, kRollcalls, kLegislators };
  int congress = 0;
  int rollcalls = 0;    // of congress `congress`
  int legislators = 0;  // of congress `congress`
  static const RecordFormat& format();
  bool operator==(const CongressRecord&) const = default;
};

// Spreads and midpoints of both dimensions, also in a one-dimensional run.
struct RollCallStart {
  enum Field { kCongress, kNumber, kSpread1, kMid1, kSpread2, kMid2 };
  int congress = 0;
  int number = 0;
  double spr[2] = {};
  double mid[2] = {};
  static const RecordFormat& format();
  bool operator==(const RollCallStart&) const = default;
};

// One roll call's votes: the k-th character is the k-th legislator's vote
// of the congress.
struct RollCallVotes {
  enum Field { kCongress, kNumber, kFirstVote };
  static constexpr int kMaxVotes = 600;
  int congress = 0;
  int number = 0;
  std::string votes;  // digits '0'-'9' as read; a blank writes a blank column
  static const RecordFormat& format();
  static int vote_field(int k) { return kFirstVote + k; }  // k 0-based
  // The vote at position `k` (0-based) of a record `line` (with or without
  // its line end): its character, or a blank beyond the line's end.
  static char vote_at(std::string_view line, int k);
  // Sets that vote to `digit`, padding a short line with blanks; the other
  // columns, and the line end, stay as they were.
  static void put_vote(std::string& line, int k, char digit);
  bool operator==(const RollCallVotes&) const = default;
};

// The identifying fields that lead both legislator records.
struct LegislatorId {
  int congress = 0;
  int id = 0;
  int state = 0;
  int district = 0;
  std::string stname;  // 7 characters as read; written blank padded, cut at 7
  int party = 0;
  std::string name;  // 11 characters as read; written blank padded, cut at 11
  bool operator==(const LegislatorId&) const = default;
};

struct LegislatorRecord {
  // Field numbers of the layout: the state name and the name are runs of
  // one-character fields.
  enum Field {
    kCongress,
    kId,
    kState,
    kDistrict,
    kStname,
    kParty = kStname + 7,
    kName,
    kX1 = kName + 11,
    kX2,
    kExtra
  };
  LegislatorId ident;
  double x[2] = {};  // the start coordinates
  int extra = 0;     // columns 55-59, read and not used
  static const RecordFormat& format();
  bool operator==(const LegislatorRecord&) const = default;
};

struct LegislatorVotes {
  enum Field {
    kCongress,
    kId,
    kState,
    kDistrict,
    kStname,
    kParty = kStname + 7,
    kName,
    kFirstVote = kName + 11
  };
  static constexpr int kMaxVotes = 3600;
  LegislatorId ident;
  std::string votes;  // one per roll call of the congress, as RollCallVotes
  static const RecordFormat& format();
  static int vote_field(int jj) { return kFirstVote + jj; }  // jj 0-based
  // The vote at position `jj` (0-based) of a record `line` (with or without
  // its line end): its character, or a blank beyond the line's end.
  static char vote_at(std::string_view line, int jj);
  // Sets that vote to `digit`, padding a short line with blanks; the other
  // columns, and the line end, stay as they were.
  static void put_vote(std::string& line, int jj, char digit);
  bool operator==(const LegislatorVotes&) const = default;
};

// Decodes records, reusing its working storage from one record to the next
// (one decoder per thread). `at` names the file and the line for messages;
// `line` is without its line end (a final carriage return is ignored).
class Decoder {
 public:
  void read(std::string_view line, const Where& at, CongressRecord& out);
  void read(std::string_view line, const Where& at, RollCallStart& out);
  void read(std::string_view line, const Where& at, LegislatorRecord& out);
  // Only the first `votes` vote columns are read (the congress's count);
  // a short line reads as blanks, that is '0'.
  void read(std::string_view line, const Where& at, RollCallVotes& out, int votes);
  void read(std::string_view line, const Where& at, LegislatorVotes& out, int votes);

 private:
  // One vector of fields for each record kind: the loaders read two kinds
  // in turn, and a vector that kept shrinking and growing would construct
  // its fields anew for every record.
  std::vector<ReadField> congress_, start_, rc_votes_, legislator_, leg_votes_;
};

// One record without its line end. A vote string is written as it is (no
// vote field after its end); the names blank padded or cut to their widths.
std::string encode(const CongressRecord& r);
std::string encode(const RollCallStart& r);
std::string encode(const RollCallVotes& r);
std::string encode(const LegislatorRecord& r);
std::string encode(const LegislatorVotes& r);

}  // namespace kestal::codec
