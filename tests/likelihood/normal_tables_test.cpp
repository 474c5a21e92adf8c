/*
 * Pins down the single-precision tables of the normal distribution and its logarithm, then the
 * lookup that turns a double z into a table entry. The tests read the tables through
 * built_tables() and never change them. Named entries and relations between entries are compared
 * exactly, while the comparison with erfc allows a tolerance. The lookup cases cover rounding,
 * both ends of the grid and infinities, and the last test covers the exception raised for NaN.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "likelihood_support.hpp"

namespace kestal {
namespace {

using testing::built_tables;

// The grid runs from z = -5 to 5 in steps of 0.0001, the centre at entry
// ntab; the lower half is built as 1 - the upper one, which is exact.
TEST(NormalTables, ConstantsAndSymmetry) {
  const NormalTables& tab = built_tables();
  EXPECT_EQ(tab.ntab, 50001);
  EXPECT_EQ(tab.zscale, 10000.0f);
  ASSERT_EQ(tab.zcdf.size(), 100001);
  EXPECT_EQ(tab.zcdf(50001), 0.5f);
  // Entries j and 100002 - j are mirror images: 1 pairs with 100001, and 50001 with itself.
  for (int j = 1; j <= 100001; j += 997) EXPECT_EQ(tab.zcdf(j) + tab.zcdf(100002 - j), 1.0f) << j;
}

// Values fixed by the build (single precision, bit for bit).
struct NamedEntry {
  int entry;
  real cdf;
  real logcdf;
};

// Found by argument-dependent lookup, so gtest names a failing parameter by its entry instead of
// dumping its bytes.
std::ostream& operator<<(std::ostream& os, const NamedEntry& e) { return os << "entry " << e.entry; }

class NamedEntries : public ::testing::TestWithParam<NamedEntry> {};

TEST_P(NamedEntries, HoldTheirValues) {
  const NamedEntry& e = GetParam();
  EXPECT_EQ(built_tables().zcdf(e.entry), e.cdf);
  EXPECT_EQ(built_tables().zlogcdf(e.entry), e.logcdf);
}

INSTANTIATE_TEST_SUITE_P(Table, NamedEntries,
                         ::testing::Values(NamedEntry{50001, 0.5f, -0.6931472f},
                                           NamedEntry{50002, 0.50003988f, -0.69306743f},
                                           NamedEntry{50000, 0.49996012f, -0.69322693f},
                                           NamedEntry{100000, 0.99999970f, -2.9802328e-7f},
                                           NamedEntry{2, 2.9802322e-7f, -15.026094f}));

TEST(NormalTables, SymmetricMonotoneAndLogOfStoredValue) {
  const NormalTables& tab = built_tables();
  for (int k = 1; k <= 50000; ++k) {
    ASSERT_EQ(tab.zcdf(tab.ntab - k), 1.0f - tab.zcdf(tab.ntab + k)) << "k = " << k;
  }
  // Equality must be allowed: near z = 5 one step adds about 1.5e-10, far below the spacing of
  // singles near 1, so entries 100000 and 100001 hold the same value.
  for (int j = 2; j <= 100001; ++j) ASSERT_LE(tab.zcdf(j - 1), tab.zcdf(j)) << "j = " << j;
  for (int j = 1; j <= 100001; ++j) {
    // The logarithm is that of the stored single, not of the exact probability. At z = -5 that
    // gives -15.026, where the exact tail would give about -15.065.
    ASSERT_EQ(tab.zlogcdf(j), static_cast<real>(std::log(static_cast<double>(tab.zcdf(j))))) << "j = " << j;
  }
  // Saturation: nothing beyond the extreme values.
  EXPECT_EQ(tab.zcdf(100001), 0.99999970f);
  EXPECT_EQ(tab.zcdf(1), 2.9802322e-7f);
}

TEST(NormalTables, AgreeWithTheNormalDistribution) {
  // Independent oracle: Phi from erfc in double; one single-precision build
  // rounding plus the argument rounding allow a few units in the last place.
  const NormalTables& tab = built_tables();
  for (int j = 1; j <= 100001; j += 997) {
    const double z = (j - 50001) / 10000.0;
    const double phi = 0.5 * std::erfc(-z / std::sqrt(2.0));
    // The absolute term carries the lower tail: at z = -5 the stored value is off by about 1.1e-8,
    // while the relative term allows only 3e-13.
    EXPECT_NEAR(tab.zcdf(j), phi, 2e-7 + 1e-6 * phi) << "j = " << j;
  }
}

struct LookupCase {
  const char* what;
  double z;
  int entry;
};

std::ostream& operator<<(std::ostream& os, const LookupCase& c) { return os << c.what << " z=" << c.z; }

class Lookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(Lookup, SelectsEntry) {
  const LookupCase& c = GetParam();
  // For example, z = -0.446985 scales to -4469.85, rounds to -4470 and selects 50001 - 4470 =
  // 45531.
  EXPECT_EQ(table_entry(built_tables(), c.z), c.entry) << c.what;
  const TableValue v = table_lookup(built_tables(), c.z);
  // Exact equality holds the lookup to the stored values, with no interpolation between entries.
  EXPECT_EQ(v.p, built_tables().zcdf(c.entry));
  EXPECT_EQ(v.lp, built_tables().zlogcdf(c.entry));
}

// Arguments past either end land on entries 2 and 100000, not on the outermost 1 and 100001. At
// the upper end 4.99984 scales to 49998.4 and still gives 99999, while 4.99985 gives 100000.
INSTANTIATE_TEST_SUITE_P(
    Table, Lookup,
    ::testing::Values(
        LookupCase{"zero", 0.0, 50001}, LookupCase{"negative zero", -0.0, 50001},
        LookupCase{"small negative rounds to centre", -0.00004, 50001},
        LookupCase{"small positive rounds to centre", 0.00004, 50001},
        LookupCase{"one grid step", 0.0001, 50002}, LookupCase{"minus one grid step", -0.0001, 50000},
        LookupCase{"worked yea vote", -0.446985, 45531}, LookupCase{"worked nay vote", 0.446985, 54471},
        // 0.03125 * 10000 = 312.5 exactly: rounds away from the centre.
        LookupCase{"half up", 0.03125, 50001 + 313}, LookupCase{"half down", -0.03125, 50001 - 313},
        LookupCase{"half up 937.5", 0.09375, 50001 + 938},
        LookupCase{"just below half", 0.0312499, 50001 + 312}, LookupCase{"clamp starts", 4.99985, 100000},
        LookupCase{"clamp starts below", -4.99985, 2}, LookupCase{"last unclamped", 4.99984, 100000 - 1},
        LookupCase{"beyond grid", 7.0, 100000}, LookupCase{"far beyond grid", -1e30, 2},
        LookupCase{"infinite", std::numeric_limits<double>::infinity(), 100000},
        LookupCase{"minus infinite", -std::numeric_limits<double>::infinity(), 2}));

TEST(Lookup, NotANumberStopsNamingTheWeights) {
  Store st;
  // Two dimensions go with three weights, the third being w(ns + 1), and the expected message
  // lists all three.
  st.ns = 2;
  st.w(1) = 1.0f;
  st.w(2) = 0.5f;
  st.w(3) = 5.0f;
  try {
    table_entry(built_tables(), std::numeric_limits<double>::quiet_NaN());
    FAIL() << "no stop";
  } catch (Stop& s) {
    // table_entry receives only the tables and z, so the weights have to be added here from the
    // store; the catch is by non-const reference to let the message be extended.
    name_weights(s, st);
    EXPECT_EQ(s.status(), 2);
    EXPECT_EQ(s.message, "probit argument is not a number; weights: 1.000000 0.500000 5.000000");
  }
}

}  // namespace
}  // namespace kestal
