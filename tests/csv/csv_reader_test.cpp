// The CSV reader: quoted fields, line numbers across quoted line ends, CRLF,
// a last line without a line end, gzip, a compressed file cut short,
// malformed records, and the encoding of the text.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "csv/csv_reader.hpp"
#include "support/fixture.hpp"
#include "support/stops.hpp"

namespace kestal {
namespace {

using kestal::testing::TempDir;
using kestal::testing::write_file;

struct Parsed {
  std::vector<std::vector<std::string>> rows;
  std::vector<long> lines;
};

Parsed read_all(const std::string& path, CsvEncoding encoding = CsvEncoding::kUtf8) {
  CsvReader in;
  in.open(path, encoding);
  Parsed p;
  CsvRow r;
  while (in.next(r)) {
    p.rows.push_back(r.fields);
    p.lines.push_back(r.line);
  }
  return p;
}

struct Case {
  const char* name;
  std::string text;
  std::vector<std::vector<std::string>> rows;
  std::vector<long> lines;
};

const Case kCases[] = {
    {"QuotedCommasAndQuotes",
     "a,b\n\"SMITH, John\",\"say \"\"hi\"\"\"\n",
     {{"a", "b"}, {"SMITH, John", "say \"hi\""}},
     {1, 2}},
    {"LineEndInsideQuotes",
     "a,b\n\"two\nlines\",x\nlast,y\n",
     {{"a", "b"}, {"two\nlines", "x"}, {"last", "y"}},
     {1, 2, 4}},
    {"CrlfAndNoFinalLineEnd", "a,b\r\n1,2\r\n3,4", {{"a", "b"}, {"1", "2"}, {"3", "4"}}, {1, 2, 3}},
    {"EmptyFieldsAndBlanksTrimmed", "a,b,c\n , x ,\n", {{"a", "b", "c"}, {"", "x", ""}}, {1, 2}},
    {"BlankLinesSkipped", "a\n\n1\n", {{"a"}, {"1"}}, {1, 3}},
};

class CsvCases : public ::testing::TestWithParam<Case> {};

TEST_P(CsvCases, FieldsAndLines) {
  const Case& c = GetParam();
  TempDir dir;
  write_file(dir / "t.csv", c.text);
  const Parsed p = read_all((dir / "t.csv").string());
  EXPECT_EQ(p.rows, c.rows);
  EXPECT_EQ(p.lines, c.lines);
  // The same text compressed reads the same.
  gzFile gz = gzopen((dir / "t.csv.gz").c_str(), "wb");
  ASSERT_NE(gz, nullptr);
  gzwrite(gz, c.text.data(), static_cast<unsigned>(c.text.size()));
  gzclose(gz);
  const Parsed z = read_all((dir / "t.csv.gz").string());
  EXPECT_EQ(z.rows, c.rows);
  EXPECT_EQ(z.lines, c.lines);
}

INSTANTIATE_TEST_SUITE_P(Texts, CsvCases, ::testing::ValuesIn(kCases),
                         [](const auto& tp) { return std::string(tp.param.name); });

// A file longer than one read (64 KiB): a record whose quoted field holds
// the line end at the last byte of a read keeps its fields and line, and so
// do the records after it.
TEST(CsvReader, RecordsAcrossReads) {
  TempDir dir;
  // "id,name\n" (8 bytes) and "0,\"xx..x\"\n" (k + 5): record 2 starts at
  // byte 13 + k, its quoted line end 8 bytes later, at byte 65535.
  std::string text = "id,name\n0,\"" + std::string(65514, 'x') + "\"\n";
  for (int i = 1; i <= 20000; ++i) text += std::to_string(i) + ",\"NAME,\n" + std::to_string(i) + "\"\n";
  ASSERT_EQ(text[65535], '\n');
  ASSERT_EQ(text.compare(65527, 9, "1,\"NAME,\n"), 0);
  write_file(dir / "t.csv", text);
  const Parsed p = read_all((dir / "t.csv").string());
  ASSERT_EQ(p.rows.size(), 20002u);
  for (int i = 1; i <= 20000; ++i) {
    ASSERT_EQ(p.rows[static_cast<std::size_t>(i + 1)],
              (std::vector<std::string>{std::to_string(i), "NAME,\n" + std::to_string(i)}));
    ASSERT_EQ(p.lines[static_cast<std::size_t>(i + 1)], 1 + 2 * i);
  }
}

// Each message names the file and the line a user has to look at: the line
// where an unclosed quote opens (not the later line where the parser gives
// up), and the separator when the file is not comma-separated.
TEST(CsvReader, MalformedRecordsNameFileAndLine) {
  const struct {
    std::string text, message;
  } cases[] = {
      {"a,b\n1,\"open\n", "t.csv, line 2: a quoted field opens here and is not closed before the end"},
      {"a,b\n1,2\nx\"y,3\n", "t.csv, line 3: malformed CSV record"},
      {"a,b\n1,\"open,2\n3,4\n5,\"x\",6\n",
       "t.csv, line 2: a quoted field opens here and is not closed where "
       "the field ends on line 4"},
      {"\"a\";\"b\"\n\"1\";\"2\"\n", "t.csv, line 1: malformed CSV record"},
      {"\"a\";\"b\"\n\"1\";\"2\"\n",
       "the fields seem separated by ';', and the tables must be comma-separated"},
      {"\"a\"\t\"b\"\n", "the fields seem separated by a tab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TempDir dir;
    write_file(dir / "t.csv", c.text);
    EXPECT_TRUE(testing::stops_with([&] { read_all((dir / "t.csv").string()); }, 2, c.message));
  }
  EXPECT_TRUE(
      testing::stops_with([] { read_all("/nonexistent/t.csv"); }, 2, "cannot open /nonexistent/t.csv"));
  EXPECT_EQ(separator_hint({"a;b;c"}),
            "; the header reads as one column: the fields seem separated by ';', and the tables must be "
            "comma-separated");
  EXPECT_EQ(separator_hint({"a", "b;c"}), "");
}

// A compressed file cut anywhere, also inside a line, stops naming the file
// and the last whole line: no record of the lost part and no misleading
// message about a field cut in two.
TEST(CsvReader, ACompressedFileCutShortIsTruncated) {
  TempDir dir;
  std::string text = "id,name\n";
  for (int i = 1; i <= 40000; ++i)
    text += std::to_string(i) + ",NAME" + std::to_string(i * 7919 % 10007) + "\n";
  gzFile gz = gzopen((dir / "t.csv.gz").c_str(), "wb");
  ASSERT_NE(gz, nullptr);
  gzwrite(gz, text.data(), static_cast<unsigned>(text.size()));
  gzclose(gz);
  const std::string whole = testing::read_file(dir / "t.csv.gz");
  ASSERT_EQ(read_all((dir / "t.csv.gz").string()).rows.size(), 40001u);
  for (const double cut : {0.5, 0.9, 0.999}) {
    SCOPED_TRACE(cut);
    write_file(dir / "cut.csv.gz",
               whole.substr(0, static_cast<std::size_t>(static_cast<double>(whole.size()) * cut)));
    EXPECT_TRUE(
        testing::stops_with([&] { read_all((dir / "cut.csv.gz").string()); }, 2,
                            "cut.csv.gz is truncated (unexpected end of the compressed data after line "));
  }
}

// Text must be UTF-8: a Latin-1 byte stops, naming the line and the column
// by its header name; read as Latin-1 it becomes the UTF-8 character.
TEST(CsvReader, TextIsUtf8OrConvertedFromLatin1) {
  TempDir dir;
  write_file(dir / "t.csv", "id,name\n1,\"M\xFCller, Hans\"\n");
  EXPECT_TRUE(testing::stops_with(
      [&] { read_all((dir / "t.csv").string()); }, 2,
      "t.csv, line 2, column \"name\": \"M\" then byte 0xFC, which is not UTF-8; give --encoding latin1"));
  const Parsed p = read_all((dir / "t.csv").string(), CsvEncoding::kLatin1);
  ASSERT_EQ(p.rows.size(), 2u);
  EXPECT_EQ(p.rows[1][1], "M\xC3\xBCller, Hans");
  write_file(dir / "u.csv", "id,name\n1,M\xC3\xBCller\n");
  EXPECT_EQ(read_all((dir / "u.csv").string()).rows[1][1], "M\xC3\xBCller");
}

}  // namespace
}  // namespace kestal
