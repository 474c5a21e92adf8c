#include "control/control.hpp"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "codec/control_file.hpp"
#include "control/result_paths.hpp"
#include "store/store.hpp"

namespace kestal {

Clock gettim() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t tt = system_clock::to_time_t(now);
  std::tm lt{};
  localtime_r(&tt, &lt);
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  return Clock{lt.tm_hour, lt.tm_min, lt.tm_sec, static_cast<int>(ms / 10)};
}

namespace {

// Reads control line `n` (1-based) or stops: the control file must have ten lines.
std::string control_line(InFile& ctl, int n) {
  std::string line;
  if (!ctl.next(line)) {
    fail("control file " + ctl.name() + " ends before line " + std::to_string(n) +
         " (it needs ten lines: seven file names, a title, the run parameters, the weights)");
  }
  return line;
}

void open_result(Files& files, OutFile& f, const std::string& name, const char* role, int channel) {
  if (!f.open(files.path_of(name), name)) {
    const int err = errno;
    fail("cannot create the " + std::string(role) + " " + name + " (channel " + std::to_string(channel) +
         "): " + std::strerror(err));
  }
}

// The result files of fixed names (created by create_result_files(), fort.27
// when the first fit's records are written).
struct FixedResult {
  const char* name;
  const char* role;
};
constexpr FixedResult kFixedResults[] = {{"KESTL21.DAT", "run log"},
                                         {"KESTL26.DAT", "legislator time-path file"},
                                         {"KESTL28.DAT", "roll-call estimate file"},
                                         {"KESTL29.DAT", "roll-call tally file"},
                                         {"KESTL40.DAT", "start-value file"},
                                         {"fort.27", "gradient trace file"}};

// Stops the run: result file r cannot be created, for the reason `why`.
[[noreturn]] void not_creatable(const std::string& control, const RunFile& r, const std::string& why) {
  fail((r.line > 0 ? control + ", line " + std::to_string(r.line) + ": " : std::string()) +
       "cannot create the " + r.role + " " + r.path + ": " + why);
}

// Before any result file is replaced: none may be an input or another result
// file, and each must be creatable.
void check_result_files(const Files& files, const std::string& control, const std::vector<RunFile>& inputs,
                        std::vector<RunFile> results) {
  for (const FixedResult& r : kFixedResults) results.push_back({files.path_of(r.name), r.role, 0});
  check_result_paths(control, inputs, results);
  for (const RunFile& r : results) {
    const std::string why = why_not_creatable(r.path);
    if (!why.empty()) not_creatable(control, r, why);
  }
}

void open_input(const Files& files, InFile& f, const std::string& name, const char* role, int channel) {
  if (!f.open(files.path_of(name), name)) {
    fail("cannot open the " + std::string(role) + " " + name + " (channel " + std::to_string(channel) +
         "): no such file or not readable");
  }
}

}  // namespace

void startup(Store& st, Files& files, InputFiles& in, Clock& start, const std::string& control_path) {
  if (!files.console.is_open()) files.console.open_stdout();
  // The run log's lines wait in memory: a start that fails replaces no result file.
  files.log.open_memory();
  InFile ctl;
  if (!ctl.open(files.path_of(control_path), control_path)) {
    const std::string where = files.dir.empty() ? std::string("the working directory") : files.dir;
    std::error_code ec;
    const bool exists = std::filesystem::exists(files.path_of(control_path), ec);
    fail("cannot open the control file " + control_path +
         " (channel 4): " + (exists ? std::string("it cannot be read") : "no such file in " + where) +
         ". `kestal import --members M.csv --votes V.csv --out DIR` writes one, with the five input files, "
         "from your tables; `kestal run DIR` runs in a directory that has one");
  }
  std::vector<RunFile> inputs{{files.path_of(control_path), "control file", 0}}, results;

  struct NameLine {
    const char* role;
    int channel;
    bool input;
  };
  static const NameLine kNames[7] = {{"roll-call start-coordinate file", 1, true},
                                     {"roll-call coordinate result file", 30, false},
                                     {"legislator file", 20, true},
                                     {"legislator result file", 24, false},
                                     {"congress table file", 22, true},
                                     {"legislator vote file", 23, true},
                                     {"roll-call vote file", 25, true}};
  for (int n = 1; n <= 7; ++n) {
    const std::string text = codec::columns64(control_line(ctl, n));
    files.both(text);
    const std::string name = codec::name_of(text);
    const NameLine& nl = kNames[n - 1];
    if (name.find_first_not_of(' ') == std::string::npos) {
      fail(ctl.name() + ", line " + std::to_string(n) + ", columns 1-" + std::to_string(codec::kNameColumns) +
           ": no file name for the " + nl.role);
    }
    if (name.find('\0') != std::string::npos) {  // the system would open a shorter name
      fail(ctl.name() + ", line " + std::to_string(n) + ", column " + std::to_string(name.find('\0') + 1) +
           ": a NUL byte in the name of the " + nl.role);
    }
    switch (nl.channel) {
      case 1:
        open_input(files, in.rcstart, name, nl.role, 1);
        break;
      case 30:
        in.rccoord_name = name;
        break;
      case 20:
        open_input(files, in.legfile, name, nl.role, 20);
        break;
      case 24:
        in.legres_name = name;
        break;
      case 22:
        open_input(files, in.congress, name, nl.role, 22);
        break;
      case 23:
        open_input(files, in.legvotes, name, nl.role, 23);
        break;
      case 25:
        open_input(files, in.rcvotes, name, nl.role, 25);
        break;
    }
    (nl.input ? inputs : results).push_back({files.path_of(name), nl.role, n});
  }
  check_result_files(files, ctl.name(), inputs, results);

  start = gettim();

  st.title = codec::columns64(control_line(ctl, codec::kTitleLine));
  files.both(st.title);

  const std::string line9 = control_line(ctl, codec::kParamsLine);
  const codec::RunParameters p = codec::decode_parameters(line9, ctl.where());
  st.ns = p.ns;
  st.ndeg = p.ndeg;
  st.nfirst = p.nfirst;
  st.nlast = p.nlast;
  st.npass1 = p.npass1;
  st.npass2 = p.npass2;
  files.both(codec::encode(p));
  const std::string where9 = ctl.name() + ", line 9, ";
  const auto columns = [](codec::RunParameters::Field f) {
    return codec::RunParameters::format().columns(f).text();
  };
  if (st.ns != 1 && st.ns != 2) {
    fail(where9 + columns(codec::RunParameters::kNs) + ": the number of dimensions must be 1 or 2, found " +
         std::to_string(st.ns));
  }
  if (st.nfirst < 1) {
    fail(where9 + columns(codec::RunParameters::kNfirst) + ": the first congress must be at least 1, found " +
         std::to_string(st.nfirst));
  }
  if (st.nfirst > kMaxCongress) {
    fail(where9 + columns(codec::RunParameters::kNfirst) + ": the first congress must be at most " +
         std::to_string(kMaxCongress) + ", found " + std::to_string(st.nfirst));
  }
  if (st.nlast > kMaxCongress) {
    fail(where9 + columns(codec::RunParameters::kNlast) + ": the last congress must be at most " +
         std::to_string(kMaxCongress) + ", found " + std::to_string(st.nlast));
  }

  const std::string line10 = control_line(ctl, codec::kWeightsLine);
  const codec::Weights w = codec::decode_weights(line10, ctl.where(), st.ns);
  st.w(st.ns + 1) = static_cast<real>(at0(w.w, 0));
  for (int d = 2; d <= st.ns; ++d) st.w(d) = static_cast<real>(at1(w.w, d));
  files.both(codec::encode(w));
  st.w(1) = 1.0f;
}

void create_result_files(Files& files, const InputFiles& in) {
  if (!files.log.open_keeping_text(files.path_of("KESTL21.DAT"), "KESTL21.DAT")) {
    const int err = errno;
    fail(std::string("cannot create the run log KESTL21.DAT (channel 21): ") + std::strerror(err));
  }
  open_result(files, files.path, "KESTL26.DAT", "legislator time-path file", 26);
  open_result(files, files.rcest, "KESTL28.DAT", "roll-call estimate file", 28);
  open_result(files, files.tally, "KESTL29.DAT", "roll-call tally file", 29);
  open_result(files, files.start, "KESTL40.DAT", "start-value file", 40);
  open_result(files, files.rccoord, in.rccoord_name, "roll-call coordinate result file", 30);
  open_result(files, files.legres, in.legres_name, "legislator result file", 24);
}

void init_store(Store& st) {
  clear_counts(st);  // the identity index starts empty
}

}  // namespace kestal
