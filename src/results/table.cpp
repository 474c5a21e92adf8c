/*
 * Ties a parsed CSV to the schema entry for its file name and hands out typed fields. A name is
 * first resolved to a Col, which pairs the schema declaration with a position in this file's
 * header; the getters then take a row and that Col. A Col is therefore only meaningful for the
 * table that produced it. Row indexes are used as given, so callers keep them below size().
 */
#include "results/table.hpp"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "records/stop.hpp"

namespace kestal::results {

namespace {

// Whether `name` is one of the columns that `kestal bootstrap --interval`
// adds after the last: PREFIXbias, PREFIXKIND_lo, PREFIXKIND_hi.
bool interval_column(const FileSchema& f, std::string_view name) {
  for (const std::string_view p : f.interval_prefixes) {
    if (name.size() <= p.size() || name.substr(0, p.size()) != p) continue;
    const std::string_view rest = name.substr(p.size());
    if (rest == "bias") return true;
    // The length test demands a KIND before the suffix: after the prefix, "se_lo" passes but a
    // bare "_lo" does not.
    if (rest.size() > 3 && (rest.ends_with("_lo") || rest.ends_with("_hi"))) return true;
  }
  return false;
}

}  // namespace

// The aliasing constructor with an empty owner stores the pointer without owning it, so `csv` must
// outlive this table and its copies.
ResultTable::ResultTable(const CsvTable& csv, std::string_view name)
    : csv_(std::shared_ptr<const CsvTable>(), &csv), schema_(&results::file(name)) {}

ResultTable ResultTable::read(const std::filesystem::path& path, std::string_view name) {
  const FileSchema& f = results::file(name);
  return ResultTable(std::make_shared<const CsvTable>(read_csv(path)), f);
}

std::optional<ResultTable> ResultTable::read_if_there(const std::filesystem::path& dir,
                                                      std::string_view name) {
  std::error_code ec;
  const std::filesystem::path p = dir.empty() ? std::filesystem::path(name) : dir / name;
  // With the error_code overload a failed check does not throw; it yields nullopt, just like a
  // missing file.
  if (!std::filesystem::exists(p, ec)) return std::nullopt;
  return read(p, name);
}

Col ResultTable::lookup(std::string_view name) const {
  Col c;
  c.decl = find_column(*schema_, name);
  // Checked before the header is searched, so an undeclared name throws even when the file has
  // such a column.
  if (c.decl == nullptr && !interval_column(*schema_, name))
    throw std::logic_error(std::string(schema_->name) + " has no column " + std::string(name) +
                           " in the results schema");
  for (std::size_t k = 0; k < csv_->header.size(); ++k)
    if (csv_->header[k] == name) {
      // The first match wins if a header repeats a name.
      c.index = k;
      break;
    }
  return c;
}

Col ResultTable::column(std::string_view name) const {
  const Col c = lookup(name);
  if (!c.present()) fail(csv_->file + ", line 1: no column \"" + std::string(name) + "\"");
  return c;
}

Col ResultTable::optional(std::string_view name) const { return lookup(name); }

std::string ResultTable::where(std::size_t r, Col c) const {
  return csv_->file + ", line " + std::to_string(csv_->line[r]) + ", column " + std::to_string(c.index + 1) +
         " (" + csv_->header[c.index] + ")";
}

int ResultTable::integer(std::size_t r, Col c) const {
  // where() indexes the header by c.index, so it cannot build the message for an absent column.
  if (!c.present()) fail(csv_->file + ": no column \"" + std::string(c.decl ? c.decl->name : "?") + "\"");
  const std::string& s = raw(r, c);
  if (s == "NA") fail(where(r, c) + ": NA where a whole number is needed");
  return csv_->whole(r, c.index);
}

int ResultTable::integer_or(std::size_t r, Col c, int fallback) const {
  if (!c.present() || raw(r, c) == "NA") return fallback;
  return csv_->whole(r, c.index);
}

double ResultTable::number(std::size_t r, Col c) const {
  if (!c.present()) return std::nan("");
  return csv_->number(r, c.index);
}

real ResultTable::single(std::size_t r, Col c) const {
  if (!c.present()) return std::numeric_limits<real>::quiet_NaN();
  const std::string& s = raw(r, c);
  if (s == "NA") return std::numeric_limits<real>::quiet_NaN();
  char* end = nullptr;
  // strtof leaves errno alone on success, so a stale ERANGE would reject a good field.
  errno = 0;
  const real v = std::strtof(s.c_str(), &end);
  // NA is the one missing value; "nan" or "inf" is not a number a run writes.
  if (s.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(v))
    fail(where(r, c) + ": not a number: \"" + s + "\"");
  return v;
}

std::string ResultTable::text(std::size_t r, Col c) const {
  if (!c.present()) return {};
  const std::string& s = raw(r, c);
  // Where the schema does not allow NA, the text "NA" is returned literally.
  const bool na_allowed = c.decl == nullptr || c.decl->missing == Missing::kNa;
  if (na_allowed && s == "NA") return {};
  return s;
}

}  // namespace kestal::results
