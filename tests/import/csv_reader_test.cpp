// The CSV reader: quoted fields, line numbers across quoted line ends, CRLF,
// a last line without a line end, gzip, and malformed records.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "import/csv_reader.hpp"
#include "import/import.hpp"
#include "support/fixture.hpp"

namespace kestal::import {
namespace {

using kestal::testing::TempDir;
using kestal::testing::write_file;

struct Parsed {
  std::vector<std::vector<std::string>> rows;
  std::vector<long> lines;
};

Parsed read_all(const std::string& path) {
  CsvReader in;
  in.open(path);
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

TEST(CsvReader, MalformedRecordsNameFileAndLine) {
  const struct {
    std::string text, message;
  } cases[] = {
      {"a,b\n1,\"open\n", "t.csv, line 2: malformed CSV record"},
      {"a,b\n1,2\nx\"y,3\n", "t.csv, line 3: malformed CSV record"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    write_file(dir / "t.csv", c.text);
    try {
      read_all((dir / "t.csv").string());
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const ImportError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(read_all("/nonexistent/t.csv"), ImportError);
}

}  // namespace
}  // namespace kestal::import
