/*
 * Converts single lines of the input files to typed records and back. A read checks and splits the
 * line through read_record into the decoder's field vector, then copies the fields out by
 * position; encode lists the same values in the same order for write_record. The two legislator
 * records share the helpers for their leading fields, and the two vote records share those for
 * votes. Single votes can also be read or changed in place on a line, without decoding the rest.
 */
#include "codec/input_records.hpp"

#include <algorithm>

namespace kestal::codec {

namespace {

// These widths must agree with 7A1 and 11A1 in the legislator layouts and with the offsets in the
// Field enums.
constexpr int kStnameWidth = 7, kNameWidth = 11;

std::string fitted(std::string_view s, std::size_t width) {
  std::string t(s.substr(0, std::min(s.size(), width)));
  t.resize(width, ' ');
  return t;
}

long long ll(int v) { return static_cast<long long>(v); }

// Works for both legislator records because their first 23 fields are the same: 0-3 are numbers,
// 4-10 the state name, 11 the party and 12-22 the name, one character per field.
void read_ident(const std::vector<ReadField>& f, LegislatorId& r) {
  r.congress = f[0].i;
  r.id = f[1].i;
  r.state = f[2].i;
  r.district = f[3].i;
  r.stname.resize(kStnameWidth);
  for (std::size_t q = 0; q < kStnameWidth; ++q) r.stname[q] = f[4 + q].a[0];
  r.party = f[4 + kStnameWidth].i;
  r.name.resize(kNameWidth);
  for (std::size_t q = 0; q < kNameWidth; ++q) r.name[q] = f[5 + kStnameWidth + q].a[0];
}

// The identifying fields as values of the writer; the two texts are kept in
// `texts` (the values point into them).
void ident_values(const LegislatorId& r, std::string (&texts)[2], std::vector<OutValue>& v) {
  // The caller owns `texts` and must keep it alive and unchanged until the record is written. One
  // text value stands for a whole run of one-character fields.
  texts[0] = fitted(r.stname, kStnameWidth);
  texts[1] = fitted(r.name, kNameWidth);
  v = {ll(r.congress),
       ll(r.id),
       ll(r.state),
       ll(r.district),
       std::string_view(texts[0]),
       ll(r.party),
       std::string_view(texts[1])};
}

// The votes of a record whose fields `f` were just read from `line`: the
// reader has checked that each of their columns holds a digit or a blank
// (or lies beyond the line), so they are taken from the line itself, a
// blank as '0', as the reader reads it.
void read_votes(const std::vector<ReadField>& f, std::size_t first, std::string_view line,
                std::string& votes) {
  // The number of vote fields read, which may exceed the characters present on a short line.
  const std::size_t n = f.size() > first ? f.size() - first : 0;
  votes.clear();
  if (n == 0) return;
  // Otherwise, on a short line, the carriage return could be copied as a vote.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const std::size_t col = static_cast<std::size_t>(f[first].col - 1);
  // The test keeps substr from throwing when the line ends before the first vote; `votes` then
  // stays empty and is filled below.
  if (line.size() > col) votes.assign(line.substr(col, n));
  // With n = 5 and "1 6" left on the line, this gives "106" and the resize makes it "10600".
  std::replace(votes.begin(), votes.end(), ' ', '0');
  votes.resize(n, '0');
}

char vote_char(const RecordFormat& fmt, int field, std::string_view line) {
  const std::size_t col = static_cast<std::size_t>(fmt.columns(field).first - 1);
  // Measured without the line end, so that a newline or carriage return is not returned as a vote.
  return col < content_size(line) ? line[col] : ' ';
}

void set_vote_char(const RecordFormat& fmt, int field, std::string& line, char digit) {
  const std::size_t col = static_cast<std::size_t>(fmt.columns(field).first - 1);
  const std::size_t n = content_size(line);
  if (col < n) {
    line[col] = digit;
    return;
  }
  // For "abc\n" and col 5, two blanks go in at position 3 and the digit at 5, which leaves the
  // newline last.
  line.insert(n, col - n, ' ');  // before the line end
  line.insert(line.begin() + static_cast<std::ptrdiff_t>(col), digit);
}

}  // namespace

const RecordFormat& CongressRecord::format() {
  static const RecordFormat f("congress table record", "(I3,1X,2I4)");
  return f;
}

const RecordFormat& RollCallStart::format() {
  // Spread and midpoint alternate by dimension: columns 9-15 and 16-22 for the first, 23-29 and
  // 30-36 for the second.
  static const RecordFormat f("roll-call start-coordinate record", "(I3,I5,4F7.3)");
  return f;
}

const RecordFormat& RollCallVotes::format() {
  // Votes stand in columns 11-610. A change to one layout must be made to the other too, since the
  // constructor aborts when their columns differ.
  static const RecordFormat f("roll-call vote record", "(I4,I5,1X,600I1)", "(I4,I5,1X,600A1)");
  return f;
}

const RecordFormat& LegislatorRecord::format() {
  static const RecordFormat f("legislator record", "(I4,I6,I3,I2,1X,7A1,1X,I4,1X,11A1,2F7.3,I5)");
  return f;
}

const RecordFormat& LegislatorVotes::format() {
  // The leading fields fill columns 1-40, so vote jj stands in column 41 + jj.
  static const RecordFormat f("legislator vote record", "(I4,I6,I3,I2,1X,7A1,1X,I4,1X,11A1,3600I1)",
                              "(I4,I6,I3,I2,1X,7A1,1X,I4,1X,11A1,3600A1)");
  return f;
}

char RollCallVotes::vote_at(std::string_view line, int k) { return vote_char(format(), vote_field(k), line); }
void RollCallVotes::put_vote(std::string& line, int k, char digit) {
  set_vote_char(format(), vote_field(k), line, digit);
}
char LegislatorVotes::vote_at(std::string_view line, int jj) {
  return vote_char(format(), vote_field(jj), line);
}
void LegislatorVotes::put_vote(std::string& line, int jj, char digit) {
  set_vote_char(format(), vote_field(jj), line, digit);
}

void Decoder::read(std::string_view line, const Where& at, CongressRecord& out) {
  read_record(CongressRecord::format().read_layout(), line, at, congress_);
  out.congress = congress_[0].i;
  out.rollcalls = congress_[1].i;
  out.legislators = congress_[2].i;
}

void Decoder::read(std::string_view line, const Where& at, RollCallStart& out) {
  read_record(RollCallStart::format().read_layout(), line, at, start_);
  out.congress = start_[0].i;
  out.number = start_[1].i;
  for (std::size_t d = 0; d < 2; ++d) {
    // Fields 2 and 4 are the spreads, 3 and 5 the midpoints.
    out.spr[d] = static_cast<double>(start_[2 + 2 * d].r);
    out.mid[d] = static_cast<double>(start_[3 + 2 * d].r);
  }
}

void Decoder::read(std::string_view line, const Where& at, LegislatorRecord& out) {
  read_record(LegislatorRecord::format().read_layout(), line, at, legislator_);
  read_ident(legislator_, out.ident);
  out.x[0] = static_cast<double>(legislator_[LegislatorRecord::kX1].r);
  out.x[1] = static_cast<double>(legislator_[LegislatorRecord::kX2].r);
  out.extra = legislator_[LegislatorRecord::kExtra].i;
}

void Decoder::read(std::string_view line, const Where& at, RollCallVotes& out, int votes) {
  // The limit counts the leading fields as well: for 435 votes it is 2 + 435 = 437. A negative
  // count reads the leading fields alone.
  read_record(RollCallVotes::format().read_layout(), line, at, rc_votes_,
              RollCallVotes::kFirstVote + std::max(votes, 0));
  out.congress = rc_votes_[0].i;
  out.number = rc_votes_[1].i;
  // Must come after read_record, whose check of the vote columns lets the characters be copied
  // straight from the line.
  read_votes(rc_votes_, RollCallVotes::kFirstVote, line, out.votes);
}

void Decoder::read(std::string_view line, const Where& at, LegislatorVotes& out, int votes) {
  read_record(LegislatorVotes::format().read_layout(), line, at, leg_votes_,
              LegislatorVotes::kFirstVote + std::max(votes, 0));
  read_ident(leg_votes_, out.ident);
  read_votes(leg_votes_, LegislatorVotes::kFirstVote, line, out.votes);
}

std::string encode(const CongressRecord& r) {
  return write_record(CongressRecord::format().write_layout(),
                      {ll(r.congress), ll(r.rollcalls), ll(r.legislators)});
}

std::string encode(const RollCallStart& r) {
  return write_record(RollCallStart::format().write_layout(),
                      {ll(r.congress), ll(r.number), r.spr[0], r.mid[0], r.spr[1], r.mid[1]});
}

std::string encode(const RollCallVotes& r) {
  std::vector<OutValue> v{ll(r.congress), ll(r.number)};
  // An empty vote string adds no value, so the record is written from its two numbers alone.
  if (!r.votes.empty()) v.emplace_back(std::string_view(r.votes));
  return write_record(RollCallVotes::format().write_layout(), v);
}

std::string encode(const LegislatorRecord& r) {
  // Declared here because the values in v point into it until write_record returns.
  std::string texts[2];
  std::vector<OutValue> v;
  ident_values(r.ident, texts, v);
  v.insert(v.end(), {r.x[0], r.x[1], ll(r.extra)});
  return write_record(LegislatorRecord::format().write_layout(), v);
}

std::string encode(const LegislatorVotes& r) {
  std::string texts[2];
  std::vector<OutValue> v;
  ident_values(r.ident, texts, v);
  if (!r.votes.empty()) v.emplace_back(std::string_view(r.votes));
  return write_record(LegislatorVotes::format().write_layout(), v);
}

}  // namespace kestal::codec
