// libFuzzer target: the record reader under every layout the program reads
// (the codec's formats of the input files and the control file).
// Input: byte 0 picks the layout, bytes 1-2 the number of fields wanted
// (0xFFFF: all), the rest is the line. Every field read must lie within its
// columns and carry its width; every stop must name the file, the line and
// the columns.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "codec/codec.hpp"
#include "records/records.hpp"

namespace {

using kestal::Layout;
using kestal::LayoutItem;
using kestal::ReadField;

const Layout& layout(int k) {
  namespace codec = kestal::codec;
  static const codec::RecordFormat* const kFormats[] = {
      &codec::CongressRecord::format(),   &codec::RollCallStart::format(),   &codec::RollCallVotes::format(),
      &codec::LegislatorRecord::format(), &codec::LegislatorVotes::format(), &codec::RunParameters::format(),
      &codec::Weights::format(),
  };
  return kFormats[k % 7]->read_layout();
}

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const Layout& l = layout(data[0]);
  const unsigned want = data[1] | (unsigned{data[2]} << 8);
  const int max_fields =
      want == 0xFFFF ? -1 : static_cast<int>(want % static_cast<unsigned>(l.value_count() + 2));
  const std::string_view line(reinterpret_cast<const char*>(data) + 3, size - 3);
  static std::vector<ReadField> out;
  try {
    kestal::read_record(l, line, kestal::Where{"FUZZ.DAT", 7}, out, max_fields);
  } catch (const kestal::Stop& s) {
    check(s.status() == 2);
    check(s.message.rfind("FUZZ.DAT, line 7, column", 0) == 0);
    return 0;
  }
  const int n = max_fields < 0 || max_fields > l.value_count() ? l.value_count() : max_fields;
  check(out.size() == static_cast<std::size_t>(n));
  int last_col = 0;
  for (const ReadField& f : out) {
    check(f.width >= 1 && f.col > last_col);
    last_col = f.col;
    if (f.kind == LayoutItem::kChar) check(f.a.size() == static_cast<std::size_t>(f.width));
    if (f.kind == LayoutItem::kReal) check(std::isfinite(f.r));
    if (f.kind == LayoutItem::kInt && f.width == 1) check(f.i >= -9 && f.i <= 9);
  }
  return 0;
}
