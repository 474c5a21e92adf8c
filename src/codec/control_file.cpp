/*
 * Turns the lines of a control file into typed values and back. decode_control picks lines by
 * number, passes the names to name_of and the numbers to decode_parameters and decode_weights, and
 * takes the count of weights from the parameters. The encode functions go the other way under the
 * same two layouts, which are built on first use and then shared.
 */
#include "codec/control_file.hpp"

#include <algorithm>

namespace kestal::codec {

const RecordFormat& RunParameters::format() {
  static const RecordFormat f("control line 9", "10I5");
  return f;
}

const RecordFormat& Weights::format() {
  static const RecordFormat f("control line 10", "15F8.4");
  return f;
}

std::string columns64(std::string_view line) {
  std::string s(line.substr(0, std::min<std::size_t>(line.size(), kNameColumns)));
  s.resize(kNameColumns, ' ');
  return s;
}

std::string name_of(std::string_view line) {
  std::string_view s = line.substr(0, std::min<std::size_t>(line.size(), kNameColumns));
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return std::string(s);
}

RunParameters decode_parameters(std::string_view line, const Where& at) {
  std::vector<ReadField> f;
  // The limit of 6 covers columns 1-30 of the layout's ten fields; the indexes below count on f
  // holding those six.
  read_record(RunParameters::format().read_layout(), line, at, f, 6);
  return RunParameters{f[0].i, f[1].i, f[2].i, f[3].i, f[4].i, f[5].i};
}

Weights decode_weights(std::string_view line, const Where& at, int count) {
  std::vector<ReadField> f;
  // A negative count is taken as zero and gives no weights; decode_control passes ns here just as
  // it was decoded.
  read_record(Weights::format().read_layout(), line, at, f, std::max(count, 0));
  Weights w;
  for (const ReadField& x : f) w.w.push_back(static_cast<double>(x.r));
  return w;
}

std::string encode(const RunParameters& p) {
  const auto v = [](int x) { return static_cast<long long>(x); };
  return write_record(RunParameters::format().write_layout(),
                      {v(p.ns), v(p.ndeg), v(p.nfirst), v(p.nlast), v(p.npass1), v(p.npass2)});
}

std::string encode(const Weights& w) {
  std::vector<OutValue> v(w.w.begin(), w.w.end());
  return write_record(Weights::format().write_layout(), v);
}

void put_name(std::string& line, std::string_view name) {
  // For "A.DAT\r\n" n is 5 and the line end is set aside, so the padded name goes in before it.
  // With 70 columns of content, the last six are kept as `rest`.
  const std::size_t n = content_size(line);
  const std::string end = line.substr(n);
  const std::string rest = n > kNameColumns ? line.substr(kNameColumns, n - kNameColumns) : std::string();
  line = columns64(name) + rest + end;
}

std::string encode(const ControlFile& c, std::string_view line_end) {
  std::string s;
  for (const std::string& n : c.names) (s += n) += line_end;
  (s += c.title.substr(0, std::min<std::size_t>(c.title.size(), kNameColumns))) += line_end;
  (s += encode(c.params)) += line_end;
  (s += encode(c.weights)) += line_end;
  return s;
}

ControlFile decode_control(std::span<const std::string> lines, std::string_view file) {
  ControlFile c;
  // Takes n 1-based; a number past the end of the span gives an empty line instead of an index out
  // of range.
  const auto line = [&](int n) -> std::string_view {
    return static_cast<std::size_t>(n) <= lines.size()
               ? std::string_view(lines[static_cast<std::size_t>(n - 1)])
               : std::string_view();
  };
  for (int n = 1; n <= kControlNames; ++n) c.names[static_cast<std::size_t>(n - 1)] = name_of(line(n));
  c.title =
      std::string(line(kTitleLine).substr(0, std::min<std::size_t>(line(kTitleLine).size(), kNameColumns)));
  c.params = decode_parameters(line(kParamsLine), Where{file, kParamsLine});
  // Must follow the parameters: ns says how many weights to read.
  c.weights = decode_weights(line(kWeightsLine), Where{file, kWeightsLine}, c.params.ns);
  return c;
}

}  // namespace kestal::codec
