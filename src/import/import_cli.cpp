// The `import` and `start` subcommands.
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "cli/command.hpp"
#include "control/result_paths.hpp"
#include "import/import.hpp"
#include "records/records.hpp"
#include "records/run_lock.hpp"

namespace kestal {

namespace {

using import::ImportError;

// What the command line gives for an import. Parsing fills the fields as they are typed, and
// run_import_command then turns the raw texts (chambers, columns, orient, encoding) into settings
// of opt and run or into an Orientation, so opt is complete only after those checks have passed.
struct ImportArgs {
  import::ImportOptions opt;
  import::RunSettings run;
  std::string out, orient, encoding = "utf8", chambers;
  std::vector<std::string> columns;
  bool force = false;
};

// The standard columns --column may rename.
constexpr const char* kStandardColumns[] = {"congress",    "chamber",       "rollnumber",    "icpsr",
                                            "cast_code",   "state_icpsr",   "district_code", "state_abbrev",
                                            "party_code",  "bioname",       "name",          "date",
                                            "bill_number", "vote_question", "vote_desc"};

// An import into a directory that holds an earlier input or run: refused
// unless --force, which also names and removes the earlier results once
// the new input is in place. Returns the results to remove.
std::vector<std::string> earlier_results(const ImportArgs& a) {
  // A directory that does not exist yet needs no special case: earlier_run finds none of its names
  // there and both lists come back empty, so a first import passes with nothing to remove.
  const import::EarlierRun e = import::earlier_run(a.out);
  if (e.inputs.empty() && e.results.empty()) return {};
  if (!a.force) {
    std::string what;
    if (!e.inputs.empty()) what += "the input of a run (" + import::joined(e.inputs) + ")";
    if (!e.results.empty())
      what +=
          std::string(what.empty() ? "" : " and ") + "results of a run (" + import::joined(e.results) + ")";
    throw ImportError(a.out + " holds " + what +
                      ": an import would replace the input, with any edit of its control file, and leave the "
                      "old results beside it; give another --out, or --force to replace the input and remove "
                      "those results");
  }
  // Reached with earlier files only under --force. The input files are not in the returned list,
  // and earlier_run keeps a name it found as input out of the results, so the later removal cannot
  // delete what write_input has just put into place.
  return e.results;
}

struct StartArgs {
  std::string dir, orient;
  // 0 stands for "no --dims given". The option's check admits only 1 and 2, so a 0 cannot come
  // from the command line, and run_start takes it as the request to read the dimensions from the
  // control file.
  int dims = 0;
};

import::Orientation orientation(const std::string& text){
    // An empty text gives the default rule, kDefault with party 200, without going through the
    // parser, which accepts only the party: and id: forms.
    return text.empty() ? import::Orientation{} : import::parse_orientation(text);
}  // namespace

// Builds the run's title from the file name of the first table, without its directory. Two member
// tables data/a.csv and data/b.csv with --chamber House give "IMPORTED FROM a.csv AND 1 MORE
// (House)". It reads two_chambers, so run_import_command must have settled --chambers before
// calling it.
std::string title_of(const ImportArgs& a) {
  const std::vector<std::string>& files = a.opt.matrix.empty() ? a.opt.members : a.opt.matrix;
  std::string t = "IMPORTED FROM " + std::filesystem::path(files.front()).filename().string();
  if (files.size() > 1) t += " AND " + std::to_string(files.size() - 1) + " MORE";
  if (!a.opt.chamber.empty()) t += " (" + a.opt.chamber + ")";
  // Both chambers named first: a title cut at 64 columns keeps them (a run
  // whose title names one chamber only is taken as that chamber's).
  if (a.opt.two_chambers) t = "HOUSE AND SENATE " + t;
  return t;
}

// Runs in a fixed order: option texts are checked first, then the directory is locked and
// examined, then the tables are read and the start coordinates computed, and only then are files
// written. A wrong option or a bad table therefore throws before the earlier input or results are
// touched. The summary on standard error comes last, when the files are in place.
int run_import_command(ImportArgs& a) {
  {
    for (const std::string& c : a.columns) {
      // Only the first '=' splits the text, so a table's column name may itself hold one:
      // "icpsr=a=b" maps icpsr to "a=b". Both sides must be non-empty, which refuses "=x" and
      // "icpsr=".
      const std::size_t eq = c.find('=');
      if (eq == std::string::npos || eq == 0 || eq + 1 == c.size())
        throw ImportError("--column " + c + ": give STANDARD=NAME, e.g. --column icpsr=member_id");
      const std::string key = c.substr(0, eq);
      // The comparison is exact, including case, so "ICPSR=id" is refused here with the list of
      // valid names instead of being stored under a key that is not a standard name.
      if (std::find_if(std::begin(kStandardColumns), std::end(kStandardColumns),
                       [&key](const char* k) { return key == k; }) == std::end(kStandardColumns)) {
        std::string names;
        for (const char* k : kStandardColumns) {
          if (!names.empty()) names += ", ";
          names += k;
        }
        std::string msg = "--column ";
        msg += c;
        msg += ": \"";
        msg += key;
        msg += "\" is not a standard column (";
        msg += names;
        msg += ")";
        throw ImportError(msg);
      }
      // A standard column given twice keeps the last name, since the map entry is overwritten.
      a.opt.columns[key] = c.substr(eq + 1);
    }
    // required() on the option only settles that --out was given; an empty path is refused here,
    // before the lock and the directory checks use it.
    if (a.out.empty()) throw ImportError("--out: give the directory to write the input files into");
    if (!a.chambers.empty()) {
      // House and Senate, in either order and any case.
      bool house = false, senate = false;
      std::size_t from = 0;
      // The bound includes size() so that an empty last item is still seen. "House,Senate" (12
      // characters) gives "House" from 0 and "Senate" from 6, then from becomes 13 and the loop
      // ends. "House," leaves from at 6, equal to its size, so an empty item is read and refused.
      while (from <= a.chambers.size()) {
        const std::size_t comma = std::min(a.chambers.find(',', from), a.chambers.size());
        const std::string one = a.chambers.substr(from, comma - from);
        if (strcasecmp(one.c_str(), "House") == 0) {
          house = true;
        } else if (strcasecmp(one.c_str(), "Senate") == 0) {
          senate = true;
        } else {
          throw ImportError("--chambers " + a.chambers + ": chamber \"" + one +
                            "\" is not House or Senate (give --chambers House,Senate)");
        }
        from = comma + 1;
      }
      // Also catches a repeated chamber: "House,House" passes the loop but never sets senate.
      if (!house || !senate)
        throw ImportError("--chambers " + a.chambers +
                          ": give both, House,Senate (one chamber: --chamber House or --chamber Senate)");
      if (!a.opt.chamber.empty())
        throw ImportError("--chamber " + a.opt.chamber + " and --chambers " + a.chambers +
                          ": give one of them");
      a.opt.two_chambers = true;
    }
    a.opt.latin1 = a.encoding == "latin1";
    if (a.opt.first > a.opt.last)
      throw ImportError("--first " + std::to_string(a.opt.first) + " lies after --last " +
                        std::to_string(a.opt.last));
    // Parsed before the lock and the tables, so that a malformed rule fails at once. Whether the
    // party or member it names occurs in the data can only be checked after reading, by
    // check_orientation.
    const import::Orientation orient = orientation(a.orient);
    a.run.title = title_of(a);
    const auto t0 = std::chrono::steady_clock::now();
    // A run estimating in DIR holds its lock: an import there, forced or
    // not, would replace its input and remove the results it is writing.
    const RunLock lock(a.out);
    // A table given is never a file this import writes or removes in DIR.
    for (const auto& [option, tables] :
         {std::pair{"--members", &a.opt.members}, std::pair{"--votes", &a.opt.votes},
          std::pair{"--matrix", &a.opt.matrix}, std::pair{"--rollcalls", &a.opt.rollcalls}})
      for (const std::string& t : *tables)
        check_not_run_file(option, t, a.out, "copy it out of " + a.out + " first, or give another --out");
    // Asked under the lock and before the tables are read, so a refusal without --force does not
    // wait for the reading. The list is kept until the new input is written.
    const std::vector<std::string> stale = earlier_results(a);
    import::ReadResult r = import::read_tables(a.opt);
    import::check_orientation(r.leg, orient);
    const auto starts = import::start_coordinates(r.leg, a.run.dims, orient);
    {
      const SignalsHeld held;  // the new input and the earlier results' removal as one step
      import::write_input(a.out, r.leg, starts, a.run,
                          import::import_report(r.leg, r.left_out, r.president, r.both),
                          r.rollcall_info.text);
      // The order matters: if write_input throws, this point is not reached and the earlier
      // results stay. The message follows remove_results, which throws at the first name it cannot
      // remove, so it is printed only when all of them are gone.
      if (!stale.empty()) {
        import::remove_results(a.out, stale);
        std::fprintf(stderr, "kestal import: removed the results of the earlier run in %s: %s\n",
                     a.out.c_str(), import::joined(stale).c_str());
      }
    }
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    long rows = 0, rcs = 0;
    for (const auto& g : r.leg.congresses) {
      // Counts rows, not persons: a member who sits in three congresses adds three.
      rows += static_cast<long>(g.members.size());
      rcs += static_cast<long>(g.rollnumbers.size());
    }
    if (!r.left_out.empty()) {
      std::string s =
          "kestal import: left out " + std::to_string(r.left_out.size()) + " member(s) without a yea or nay:";
      std::size_t shown = 0;
      for (const auto& l : r.left_out) {
        // At most ten members are named, while the count at the start of the message covers them
        // all. With twelve left out, the eleventh turn appends " ..." and stops. The text then
        // ends in a dot, so only an uncut list has a final semicolon to drop.
        if (++shown > 10) {
          s += " ...";
          break;
        }
        s += " " + std::to_string(l.congress) + "/" + std::to_string(l.id) + " " + l.name + ";";
      }
      if (s.back() == ';') s.pop_back();
      std::fprintf(stderr, "%s (every one listed in %s)\n", s.c_str(),
                   (std::filesystem::path(a.out) / "import_report.txt").c_str());
    }
    if (r.president.members > 0 || r.president.votes > 0)
      std::fprintf(stderr,
                   "kestal import: left out %ld President row(s) of the member tables and %ld of the vote "
                   "tables (--with-president keeps them)\n",
                   r.president.members, r.president.votes);
    if (r.leg.two_chambers) {
      std::string s;
      // The two figures of this message count different things. A member who voted in the House in
      // one congress and in the Senate in a later one is in bridging_ids but not in r.both, which
      // holds those with rows in both chambers within a single congress. The names listed are
      // those of r.both.
      for (const import::BothChambers& b : r.both)
        s += " " + std::to_string(b.congress) + "/" + std::to_string(b.id) + " " + b.name + ";";
      if (!s.empty()) s.pop_back();
      std::fprintf(
          stderr,
          "kestal import: House and Senate: %zu member(s) with votes in both chambers; %zu row(s) of "
          "a member of both in one congress%s%s\n",
          import::bridging_ids(r.leg).size(), r.both.size(), s.empty() ? "" : ":", s.c_str());
    }
    if (!a.opt.rollcalls.empty())
      std::fprintf(stderr, "kestal import: descriptions of %ld of the %ld roll calls written to %s\n",
                   r.rollcall_info.described, r.rollcall_info.total,
                   (std::filesystem::path(a.out) / "rollcall_info.csv").c_str());
    // Congresses are in ascending order and only those with rows are kept, so first and last give
    // the range while the count may be smaller: 110 and 112 without 111 print as "2 congresses
    // 110-112".
    std::fprintf(
        stderr,
        "kestal import: %zu congresses %d-%d, %ld legislator rows, %ld roll calls written to %s in %.2f s\n",
        r.leg.congresses.size(), r.leg.congresses.front().number, r.leg.congresses.back().number, rows, rcs,
        a.out.c_str(), secs);
  }
  return 0;
}

int run_start_command(const StartArgs& a) {
  const RunLock lock(a.dir);  // not while a run estimates from this legislator file
  // The rule is parsed here, ahead of the call's own work, so a malformed --orient throws before
  // run_start reads or rewrites anything.
  const int rows = import::run_start(a.dir, a.dims, orientation(a.orient));
  std::fprintf(stderr, "kestal start: new start coordinates for %d legislator rows in %s\n", rows,
               a.dir.c_str());
  return 0;
}

}  // namespace kestal

CommandRun add_import_command(CLI::App& app) {
  // CLI11 keeps references to these fields and fills them when the command line is parsed, after
  // this function has returned. The returned callable shares ownership of the struct, so it must
  // be kept until parsing is over and the command has run.
  auto ia = std::make_shared<ImportArgs>();
  CLI::App* imp = app.add_subcommand(
      "import",
      "Writes the five input files and KESTALSTART.DAT into DIR from member and vote tables (CSV or "
      ".csv.gz, columns found by name) or from a wide vote matrix, with computed start coordinates");
  imp->add_option("--members", ia->opt.members,
                  "member tables: congress, chamber, icpsr, state_icpsr, district_code, state_abbrev, "
                  "party_code, bioname")
      ->type_name("FILE");
  imp->add_option("--votes", ia->opt.votes, "vote tables: congress, chamber, rollnumber, icpsr, cast_code")
      ->type_name("FILE");
  imp->add_option(
         "--matrix", ia->opt.matrix,
         "wide vote matrices instead: congress, icpsr, name, party_code, state_icpsr, district_code, "
         "then one column of cast codes per roll call (empty or NA: not his roll call)")
      ->type_name("FILE");
  imp->add_option("--rollcalls", ia->opt.rollcalls,
                  "roll-call tables: congress, chamber, rollnumber, and date, bill_number, vote_question, "
                  "vote_desc where present; written to DIR/rollcall_info.csv for the roll calls imported")
      ->type_name("TABLE");
  imp->add_option("--out", ia->out, "directory to write the input files into (created if needed)")
      ->type_name("DIR")
      ->required();
  imp->add_option("--chamber", ia->opt.chamber, "chamber kept (default: the one the member tables hold)")
      ->check(CLI::IsMember({"House", "Senate"}, CLI::ignore_case));
  // Taken as plain text: the list, and its conflict with --chamber, are checked in
  // run_import_command.
  imp->add_option("--chambers", ia->chambers,
                  "House,Senate: both chambers in one run, on one scale (a member of both keeps one path; "
                  "roll calls keep their chamber and number)")
      ->type_name("LIST");
  imp->add_flag("--with-president", ia->opt.with_president, "keep the rows of chamber \"President\" too");
  // Each bound is checked alone; that first does not exceed last is checked in run_import_command.
  // With the defaults 1 and 200, --first 118 alone takes 118 to 200.
  imp->add_option("--first", ia->opt.first, "first congress imported")->check(CLI::Range(1, 200));
  imp->add_option("--last", ia->opt.last, "last congress imported")->check(CLI::Range(1, 200));
  // One value serves both uses: it goes into the run settings handed to write_input and sets the
  // dimensions that start_coordinates computes.
  imp->add_option("--dims", ia->run.dims, "dimensions of the run and of the start coordinates (1 or 2)")
      ->capture_default_str()
      ->check(CLI::Range(1, 2));
  imp->add_option("--degree", ia->run.degree, "degree of the time paths (0-3)")
      ->capture_default_str()
      ->check(CLI::Range(0, 3));
  imp->add_option("--passes", ia->run.passes, "passes of the run")
      ->capture_default_str()
      ->check(CLI::Range(1, 999));
  imp->add_option(
         "--orient", ia->orient,
         "orientation of dimension 1: party:CODE (its median positive in every congress) or id:N (that "
         "member positive); default: consecutive congresses agree, the first by party 200")
      ->type_name("RULE");
  imp->add_option("--column", ia->columns, "a table's name for a standard column, e.g. icpsr=member_id")
      ->type_name("STANDARD=NAME");
  imp->add_option("--encoding", ia->encoding, "text of the tables: utf8 (checked) or latin1 (converted)")
      ->capture_default_str()
      ->check(CLI::IsMember({"utf8", "latin1"}, CLI::ignore_case));
  imp->add_flag("--force", ia->force,
                "import into a directory that holds an earlier input or run: replace the input and remove "
                "the earlier results (named on standard error)");
  return [ia](const Invocation&) { return run_import_command(*ia); };
}

CommandRun add_start_command(CLI::App& app) {
  // Shared with the returned callable for the same reason as the arguments of import: parsing
  // writes into it after this function has ended.
  auto sa = std::make_shared<StartArgs>();
  CLI::App* start = app.add_subcommand(
      "start",
      "Recomputes the legislator start coordinates of the five-file input in DIR (control file "
      "KESTALSTART.DAT) from its legislator vote file and rewrites its legislator file");
  // Unlike the --out of an import, the directory must already exist, because the command rewrites
  // an input that is there.
  start->add_option("DIR", sa->dir, "directory of the input")->required()->check(CLI::ExistingDirectory);
  start->add_option("--dims", sa->dims, "dimensions of the start coordinates (default: control line 9)")
      ->check(CLI::Range(1, 2));
  start->add_option("--orient", sa->orient, "as for import: party:CODE or id:N")->type_name("RULE");
  return [sa](const Invocation&) { return run_start_command(*sa); };
}

}  // namespace kestal
