// The results schema and its typed reader: values written with the schema's
// formatters under the schema's header read back the same, the reader's
// rules for NA and absent columns, and the schema's own consistency (each
// file's columns once, the sets after the standard ones, the list of result
// files).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>

#include "results/format.hpp"
#include "results/rules.hpp"
#include "results/schema.hpp"
#include "results/table.hpp"
#include "support/fixture.hpp"
#include "support/stops.hpp"

namespace kestal {
namespace {

using results::Col;
using results::ResultTable;
using testing::TempDir;

// One legislators.csv row per case, every field formatted as its column's
// type asks, read back through the schema.
TEST(ResultsSchema, WrittenValuesReadBackTheSame) {
  struct Case {
    int congress;
    std::string name, party_name;  // party_name empty: NA
    real dim1;
    ext se1;
    int degree;  // -1: NA
    std::string chamber;
  };
  const Case cases[] = {
      {101, "SMITH, J.", "Democrat", -0.0726473406f, 0.18664505873052886, 1, "House"},
      {108, "SAY \"HI\"", "", 1.0f, std::numeric_limits<ext>::quiet_NaN(), -1, ""},
      {1, "M\xC3\xBCLLER\nZWEI", "Free Soil", std::nanf(""), 1e-300, 0, "Senate"},
      {99, "A", "Whig", 3.4028235e38f, -13800.868340569735, 3, ""},
  };
  results::Sets sets;
  sets.extended = true;
  const results::FileSchema& f = results::file("legislators.csv");
  std::string text = results::header_line(f, sets);
  for (const Case& c : cases) {
    for (const results::Column* col : results::columns_of(f, sets)) {
      const std::string_view n = col->name;
      std::string v = "0";
      if (n == "congress") v = std::to_string(c.congress);
      if (n == "name") v = csv_text(c.name);
      if (n == "party_name") v = c.party_name.empty() ? "NA" : csv_text(c.party_name);
      if (n == "dim1") v = csv_real(c.dim1);
      if (n == "se1") v = csv_double(c.se1);
      if (n == "degree") v = c.degree < 0 ? "NA" : std::to_string(c.degree);
      if (n == "chamber") v = c.chamber.empty() ? "NA" : csv_text(c.chamber);
      if (col != results::columns_of(f, sets).front()) text += ',';
      text += v;
    }
    text += '\n';
  }
  TempDir dir;
  testing::write_file(dir / "legislators.csv", text);
  const ResultTable t = ResultTable::read(dir / "legislators.csv", "legislators.csv");
  ASSERT_EQ(t.size(), std::size(cases));
  const Col cc = t.column("congress"), cn = t.column("name"), cp = t.column("party_name"),
            c1 = t.column("dim1"), cs = t.column("se1"), cd = t.column("degree"), ch = t.column("chamber");
  for (std::size_t r = 0; r < t.size(); ++r) {
    const Case& c = cases[r];
    EXPECT_EQ(t.integer(r, cc), c.congress);
    EXPECT_EQ(t.text(r, cn), c.name);
    EXPECT_EQ(t.text(r, cp), c.party_name);
    if (std::isfinite(c.dim1)) {
      EXPECT_EQ(t.single(r, c1), c.dim1);
    } else {
      EXPECT_TRUE(std::isnan(t.single(r, c1)));
    }
    if (std::isfinite(c.se1)) {
      EXPECT_EQ(t.number(r, cs), c.se1);
    } else {
      EXPECT_TRUE(std::isnan(t.number(r, cs)));
    }
    EXPECT_EQ(t.integer_or(r, cd, -1), c.degree);
    EXPECT_EQ(t.text(r, ch), c.chamber);
  }
}

// NA and absent columns: a whole number where NA stands stops naming the
// place; a text keeps "NA" where its column is never missing; an absent
// optional column reads as missing; a required one stops; a name the schema
// does not know is the program's fault.
TEST(ResultsSchema, TheReaderFollowsTheMissingRules) {
  TempDir dir;
  testing::write_file(dir / "fit.csv", "pass,phase,loglik\nNA,NA,-12.5\n");
  const ResultTable t = ResultTable::read(dir / "fit.csv", "fit.csv");
  EXPECT_TRUE(testing::stops_with([&] { (void)t.integer(0, t.column("pass")); }, 2,
                                  "fit.csv, line 2, column 1 (pass): NA where a whole number is needed"));
  EXPECT_EQ(t.integer_or(0, t.column("pass"), 7), 7);
  EXPECT_EQ(t.text(0, t.column("phase")), "NA");  // phase is never missing: the text is "NA"
  EXPECT_EQ(t.number(0, t.column("loglik")), -12.5);
  const Col w2 = t.optional("weight2");
  EXPECT_FALSE(w2.present());
  EXPECT_TRUE(std::isnan(t.number(0, w2)));
  EXPECT_EQ(t.text(0, w2), "");
  EXPECT_TRUE(testing::stops_with([&] { (void)t.column("beta"); }, 2, "fit.csv, line 1: no column \"beta\""));
  EXPECT_THROW((void)t.optional("betta"), std::logic_error);
  EXPECT_THROW((void)results::file("nothing.csv"), std::logic_error);
}

// Each file's columns are named once, and the optional sets follow the
// standard columns (the standard bytes are a prefix of every extended
// header); what import --force removes holds every file the run and the
// bootstrap write.
TEST(ResultsSchema, EachColumnOnceAndTheSetsAfterTheStandardOnes) {
  for (const results::FileSchema& f : results::files()) {
    std::set<std::string_view> names;
    bool optional_seen = false;
    for (const results::Column& c : f.columns) {
      EXPECT_TRUE(names.insert(c.name).second) << f.name << ": " << c.name << " twice";
      if (c.set != results::Set::kStandard) optional_seen = true;
      EXPECT_FALSE(optional_seen && c.set == results::Set::kStandard)
          << f.name << ": standard column " << c.name << " after an optional one";
    }
    results::Sets all;
    all.extended = all.described = all.chamber = true;
    std::string standard = results::header_line(f, results::Sets{});
    standard.pop_back();
    EXPECT_EQ(results::header_line(f, all).rfind(standard, 0), 0u) << f.name;
  }
  const auto json = results::schema_json();
  EXPECT_EQ(json["files"].size(), results::files().size());
  const std::vector<std::string> boot = results::file_names(results::Writer::kBootstrap);
  for (const char* n : {"bootstrap.csv", "bootstrap_paths.csv", "bootstrap_rollcalls.csv",
                        "bootstrap_weights.csv", "bootstrap_parties.csv", "bootstrap_convergence.csv"})
    EXPECT_NE(std::find(boot.begin(), boot.end(), n), boot.end()) << n;
}

TEST(ResultsRules, MedianBoundAndInterval) {
  EXPECT_EQ(results::median({3, 1, 2}), 2);
  EXPECT_EQ(results::median({4, 1, 3, 2}), 2.5);
  EXPECT_EQ(results::median({std::nan(""), 5, 1}), 3);  // NA left out
  EXPECT_TRUE(std::isnan(results::median({})));
  EXPECT_TRUE(results::at_bound(0.6, 0.8));
  EXPECT_TRUE(results::at_bound(-0.9995, std::nan("")));
  EXPECT_FALSE(results::at_bound(0.99, std::nan("")));
  EXPECT_FALSE(results::at_bound(std::nan(""), 1));
  const results::Interval iv = results::se_interval(0.5, 0.1);
  EXPECT_DOUBLE_EQ(iv.lo, 0.5 - 0.196);
  EXPECT_DOUBLE_EQ(iv.hi, 0.5 + 0.196);
  EXPECT_TRUE(std::isnan(results::se_interval(0.5, std::nan("")).lo));
}

}  // namespace
}  // namespace kestal
