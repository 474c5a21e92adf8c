/*
 * Writes a finished Legislature to disk: the input files, a control file, optional member and vote
 * tables, and the truth tables. write_files makes the directory, then works block by block: a
 * Writer opens a TextFile, codec records or csv rows go in as lines, and the Writer closes it. A
 * failed file does not stop the later ones; write_files returns the failure at the end. Each file
 * has to be closed through the Writer before its block ends, or a write error would go unreported.
 */
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "codec/codec.hpp"
#include "simulate/simulate.hpp"

namespace kestal::sim {
namespace {

// One output text file; lines end with LF.
class TextFile {
 public:
  TextFile() = default;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  ~TextFile() { close(); }
  // Binary mode keeps LF from becoming CR LF on Windows. The path is stored even when fopen fails,
  // so name() still gives it. An earlier file is closed first and the result of that close is
  // dropped.
  bool open(const std::string& path) {
    close();
    name_ = path;
    fp_ = std::fopen(path.c_str(), "wb");
    return fp_ != nullptr;
  }
  // Write results are not tested here; a failure sets the stream's error flag, which stays set
  // until close() reads it.
  void line(std::string_view text) {
    if (!fp_) return;
    std::fwrite(text.data(), 1, text.size(), fp_);
    std::fputc('\n', fp_);
  }
  // False when a write failed.
  bool close() {
    // Nothing open counts as success, so a file that could not be created is reported by
    // Writer::open and not again as a write failure.
    if (!fp_) return true;
    // The flag has to be read before fclose ends the stream. fclose flushes the last buffered
    // bytes, so a full disk may show up only in its result; both must be good.
    const bool good = !std::ferror(fp_);
    const bool closed = std::fclose(fp_) == 0;
    fp_ = nullptr;
    return good && closed;
  }
  const std::string& name() const { return name_; }

 private:
  std::FILE* fp_ = nullptr;
  std::string name_;
};

class Writer {
 public:
  explicit Writer(std::string dir) : dir_(std::move(dir)) {}
  bool ok() const { return ok_; }
  // Opens `name` in the output directory; on failure reports it and marks
  // the writer failed (the file's lines then go nowhere).
  void open(TextFile& f, const char* name) {
    const std::string path = (std::filesystem::path(dir_) / name).string();
    if (!f.open(path)) fault("cannot create", path);
  }
  void close(TextFile& f) {
    if (!f.close()) fault("cannot write", f.name());
  }

 private:
  void fault(const char* what, const std::string& path) {
    if (ok_) std::fprintf(stderr, "kestal-simulate: %s %s\n", what, path.c_str());
    ok_ = false;
  }
  std::string dir_;
  bool ok_ = true;
};

// Gives at most 255 characters; snprintf cuts off a longer row. The values go through C varargs,
// so strings must come as c_str() and each type must match its format. No field is quoted.
std::string csv(const char* fmt, auto... v) {
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, v...);
  return buf;
}

}  // namespace

bool write_files(const Options& opt, const Legislature& leg) {
  std::error_code ec;
  // An existing directory is no error but makes the call return false, so ec is tested and not the
  // result.
  std::filesystem::create_directories(opt.out, ec);
  if (ec) {
    std::fprintf(stderr, "kestal-simulate: cannot create directory %s: %s\n", opt.out.c_str(),
                 ec.message().c_str());
    return false;
  }
  Writer w(opt.out);

  // Congress table: record c describes congress c.
  {
    TextFile f;
    w.open(f, codec::kDefaultNames[codec::kCongressTable]);
    // With a first congress of 35 this writes 34 empty records, which puts congress 35 in record
    // 35.
    for (int c = 1; c < opt.first_congress; ++c) f.line(codec::encode(codec::CongressRecord{c, 0, 0}));
    for (const Congress& cg : leg.congresses)
      f.line(codec::encode(codec::CongressRecord{cg.number, static_cast<int>(cg.rollcalls.size()),
                                                 static_cast<int>(cg.rows.size())}));
    w.close(f);
  }

  // Roll-call start coordinates and votes, in the same order; a vote not
  // cast by a legislator is a blank column.
  {
    TextFile fc, fv;
    w.open(fc, codec::kDefaultNames[codec::kRcStart]);
    w.open(fv, codec::kDefaultNames[codec::kRcVotes]);
    for (const Congress& cg : leg.congresses)
      for (std::size_t jj = 0; jj < cg.rollcalls.size(); ++jj) {
        const RollCall& rc = cg.rollcalls[jj];
        fc.line(codec::encode(codec::RollCallStart{
            rc.congress, rc.number, {rc.start_spr[0], rc.start_spr[1]}, {rc.start_mid[0], rc.start_mid[1]}}));
        fv.line(codec::encode(codec::RollCallVotes{rc.congress, rc.number, cg.votes[jj]}));
      }
    w.close(fc);
    w.close(fv);
  }

  // Legislator rows and their votes, in the same order.
  {
    TextFile fl, fv;
    w.open(fl, codec::kDefaultNames[codec::kLegStart]);
    w.open(fv, codec::kDefaultNames[codec::kLegVotes]);
    for (const Congress& cg : leg.congresses)
      for (std::size_t k = 0; k < cg.rows.size(); ++k) {
        const Row& r = cg.rows[k];
        const Legislator& m = leg.legislators[r.leg];
        const codec::LegislatorId ident{r.congress, m.id, r.state, r.dist, r.stname, m.party, m.name};
        fl.line(codec::encode(codec::LegislatorRecord{ident, {r.start[0], r.start[1]}, 0}));
        codec::LegislatorVotes votes{ident, {}};
        votes.votes.reserve(cg.votes.size());
        // Votes are stored by roll call, one character per row, and are turned round here: from
        // the roll calls "16" and "94", row 0 gets "19" and row 1 gets "64".
        for (const std::string& rc : cg.votes) votes.votes += rc[k];
        fv.line(codec::encode(votes));
      }
    w.close(fl);
    w.close(fv);
  }

  // Control file.
  {
    codec::ControlFile ctl;
    ctl.title = opt.title;
    ctl.params = {opt.dims, opt.degree, opt.first_congress, opt.last_congress(), 1, opt.passes};
    ctl.weights.w = {opt.start_beta};
    if (opt.dims == 2) ctl.weights.w.push_back(opt.start_weight2);
    std::string text = codec::encode(ctl);
    text.pop_back();  // the last line end is the file's
    TextFile f;
    w.open(f, "KESTALSTART.DAT");
    f.line(text);
    w.close(f);
  }

  // The member and vote tables: one vote row per digit of the row's own
  // chamber that is not blank.
  if (opt.tables) {
    TextFile fm, fv;
    w.open(fm, "MEMBERS.csv");
    w.open(fv, "VOTES.csv");
    fm.line("congress,chamber,icpsr,state_icpsr,district_code,state_abbrev,party_code,bioname");
    fv.line("congress,chamber,rollnumber,icpsr,cast_code");
    for (const Congress& cg : leg.congresses)
      for (std::size_t k = 0; k < cg.rows.size(); ++k) {
        const Row& r = cg.rows[k];
        const Legislator& m = leg.legislators[r.leg];
        const char* ch = r.chamber == 1 ? "House" : "Senate";
        std::string st = r.stname, name = m.name;
        while (!st.empty() && st.back() == ' ') st.pop_back();
        while (!name.empty() && name.back() == ' ') name.pop_back();
        fm.line(csv("%d,%s,%d,%d,%d,%s,%d,%s", r.congress, ch, m.id, r.state, r.dist, st.c_str(), m.party,
                    name.c_str()));
        for (std::size_t jj = 0; jj < cg.rollcalls.size(); ++jj) {
          const char d = cg.votes[jj][k];
          // draw_legislature fills the other chamber's roll calls with 0, which looks just like a
          // vote not cast. Comparing the chambers drops those, while a 0 on a roll call of the
          // row's own chamber is kept.
          if (cg.rollcalls[jj].chamber != r.chamber || d == ' ') continue;
          fv.line(csv("%d,%s,%d,%d,%c", r.congress, ch, cg.rollcalls[jj].number, m.id, d));
        }
      }
    w.close(fm);
    w.close(fv);
  }

  // Truth.
  {
    TextFile f;
    w.open(f, "TRUTH_PARAMS.csv");
    f.line("dims,degree,weight2,beta,seed,first_congress,last_congress,legislators,rollcalls");
    // One dimension reports weight 0, the value draw_legislature then uses, whatever --weight2
    // said.
    f.line(csv("%d,%d,%.6f,%.6f,%llu,%d,%d,%d,%d", opt.dims, opt.degree, opt.dims == 2 ? opt.weight2 : 0.0,
               opt.beta, static_cast<unsigned long long>(opt.seed), opt.first_congress, opt.last_congress(),
               opt.legislators, opt.rollcalls));
    w.close(f);

    w.open(f, "TRUTH_LEGISLATORS.csv");
    // Two chambers: the chamber of each row and roll call as a last column.
    const bool two = opt.chambers == 2;
    // The comma is part of the text, so that with one chamber an empty string leaves the row
    // without an extra column.
    const auto chamber = [](int ch) { return ch == 1 ? ",House" : ",Senate"; };
    f.line(two ? "congress,id,party,t,x1,x2,chamber" : "congress,id,party,t,x1,x2");
    for (const Congress& cg : leg.congresses)
      for (const Row& r : cg.rows) {
        const Legislator& m = leg.legislators[r.leg];
        f.line(csv("%d,%d,%d,%.6f,%.6f,%.6f%s", r.congress, m.id, m.party, r.t, r.x[0], r.x[1],
                   two ? chamber(r.chamber) : ""));
      }
    w.close(f);

    w.open(f, "TRUTH_ROLLCALLS.csv");
    f.line(two ? "congress,rcnum,spr1,mid1,spr2,mid2,chamber" : "congress,rcnum,spr1,mid1,spr2,mid2");
    for (const Congress& cg : leg.congresses)
      for (const RollCall& rc : cg.rollcalls)
        f.line(csv("%d,%d,%.6f,%.6f,%.6f,%.6f%s", rc.congress, rc.number, rc.spr[0], rc.mid[0], rc.spr[1],
                   rc.mid[1], two ? chamber(rc.chamber) : ""));
    w.close(f);

    w.open(f, "TRUTH_PATHS.csv");
    f.line("id,party,nserv,first,last,c0_1,c1_1,c2_1,c3_1,c0_2,c1_2,c2_2,c3_2");
    for (const Legislator& lm : leg.legislators) {  // in ascending id order
      const Legislator* m = &lm;
      // front() and back() need a non-empty list: a member is created only to fill a seat, and
      // each seat's holder gets the congress added to served. Service may have gaps: congresses 1,
      // 2 and 5 give nserv 3, first 1, last 5.
      f.line(csv("%d,%d,%d,%d,%d,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f", m->id, m->party,
                 static_cast<int>(m->served.size()), m->served.front(), m->served.back(), m->coef[0][0],
                 m->coef[0][1], m->coef[0][2], m->coef[0][3], m->coef[1][0], m->coef[1][1], m->coef[1][2],
                 m->coef[1][3]));
    }
    w.close(f);
  }
  return w.ok();
}

}  // namespace kestal::sim
