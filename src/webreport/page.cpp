// The report page: the HTML around the inline data, libraries, glue script
// and styles, and the command that writes it.

#include <cstdio>
#include <random>

#include "control/result_paths.hpp"
#include "records/atomic_output.hpp"
#include "records/interrupt.hpp"
#include "records/records.hpp"
#include "webreport/webreport.hpp"

namespace kestal::webreport {

namespace {

constexpr std::string_view kStyle = R"(
body { font: 14px/1.4 system-ui, sans-serif; margin: 0 auto; max-width: 1400px; padding: 0 16px 40px; color: #222; }
h1 { font-size: 22px; margin: 16px 0 4px; } h2 { font-size: 18px; margin: 28px 0 8px; border-bottom: 1px solid #ccc; }
.sub { color: #555; margin: 0 0 12px; }
table { border-collapse: collapse; font-variant-numeric: tabular-nums; }
td, th { padding: 2px 6px; text-align: right; border-bottom: 1px solid #eee; }
th { background: #f4f4f4; position: sticky; top: 0; }
td:first-child, th:first-child { text-align: left; }
#settings td { text-align: left; }
#warnings li { color: #8a3b00; }
.controls { margin: 8px 0; display: flex; gap: 12px; align-items: center; flex-wrap: wrap; }
.scroll { max-height: 420px; overflow: auto; border: 1px solid #ddd; display: inline-block; }
#rollcall-table th { cursor: pointer; user-select: none; }
#rollcall-table tr.chosen td { background: #ffe9b3; }
#rollcall-table tbody tr { cursor: pointer; }
#rollcall-table tbody tr:hover td { background: #f0f6ff; }
#rollcall-table .text { text-align: left; max-width: 320px; white-space: nowrap; overflow: hidden; text-overflow: ellipsis; }
button.download { font-size: 12px; }
#member-matches { list-style: none; padding: 0; margin: 4px 0; max-height: 180px; overflow: auto; }
#member-matches button { font: inherit; background: none; border: none; color: #0059a0; cursor: pointer; padding: 1px 0; text-align: left; }
.two { display: flex; gap: 24px; flex-wrap: wrap; align-items: flex-start; }
pre { white-space: pre-wrap; font-size: 12px; }
)";

// Checks a lower-case copy but returns the original, because HTML matches tag names in any case
// while the script's own case must survive. Unlike JSON, program text cannot be escaped blindly,
// so a script holding either sequence is refused.
std::string checked_script(std::string_view what, std::string_view js) {
  // Inline script text may hold neither the end tag nor a comment opener.
  std::string lower(js);
  // The cast to unsigned char matters: std::tolower is undefined for negative values, which the
  // bytes of UTF-8 text can be where char is signed.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.find("</script") != std::string::npos || lower.find("<!--") != std::string::npos)
    fail(std::string(what) + " holds \"</script\" or \"<!--\" and cannot be inlined");
  // The source map is not shipped: drop its reference.
  std::string s(js);
  // Everything from the last reference to the end is cut, so the reference has to be the last
  // thing in the script. "f();" followed by a reference line leaves "f();" and its line end.
  const std::size_t m = s.rfind("//# sourceMappingURL=");
  if (m != std::string::npos) s.erase(m);
  return s;
}

// Gives 32 hex digits of 4 bits each, 128 bits in all. Hex digits need no escaping in the policy
// or in a nonce attribute, where render_page inserts the value as it is.
std::string random_nonce() {
  std::random_device rd;
  std::string n;
  static const char* const digits = "0123456789abcdef";
  for (int k = 0; k < 32; ++k) n += digits[rd() % 16];
  return n;
}

}  // namespace

std::string script_json(const nlohmann::json& j) {
  // Compact output with non-ASCII text kept as UTF-8. The replace handler turns invalid bytes into
  // U+FFFD; the default handler would throw and no page would be made.
  const std::string s = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::string out;
  out.reserve(s.size() + s.size() / 64);
  // These characters stand only inside strings in JSON text, where the
  // escape reads back the same character.
  for (std::size_t k = 0; k < s.size(); ++k) {
    const char c = s[k];
    if (c == '<') {
      out += "\\u003c";
    } else if (c == '>') {
      out += "\\u003e";
    } else if (c == '&') {
      out += "\\u0026";
    } else if (c == '\xe2' && k + 2 < s.size() && s[k + 1] == '\x80' &&
               (s[k + 2] == '\xa8' || s[k + 2] == '\xa9')) {
      // U+2028 and U+2029 are the bytes E2 80 A8 and E2 80 A9. Once the escape is written, the two
      // bytes after E2 are skipped, or they would follow it as stray bytes. Other characters that
      // begin with E2 are copied byte by byte below.
      out += s[k + 2] == '\xa8' ? "\\u2028" : "\\u2029";
      k += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// One pass over the input, so the ampersands it writes are not escaped again: a&b<c becomes
// a&amp;b&lt;c. Both kinds of quote are covered, so the result also fits inside attribute values.
// Bytes of UTF-8 characters pass unchanged.
std::string html_text(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (const char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string render_page(const RunFiles& f, const Assets& a, std::string_view nonce) {
  const nlohmann::json data = page_data(f);
  const nlohmann::json specs = chart_definitions(data);
  const std::string dir = data["directory"].get<std::string>();
  const std::string n(nonce);
  std::string h;
  h += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  // Nothing leaves the page, only the page's own scripts run, and no string
  // is evaluated as code (the charts' expressions are interpreted).
  h += "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src 'nonce-" + n +
       "'; style-src 'unsafe-inline'; img-src data: blob:\">\n";
  h += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  h += "<title>kestal report: " + html_text(dir) + "</title>\n<style>" + std::string(kStyle) +
       "</style>\n</head>\n<body>\n";
  h += "<h1>kestal report</h1>\n<p class=\"sub\">" + html_text(dir) + " &middot; pass " +
       std::to_string(f.pass) + " &middot; " + std::to_string(f.dims) + " dimension" +
       (f.dims == 2 ? "s" : "") + " &middot; written " + html_text(data["generated"].get<std::string>()) +
       "</p>\n";
  h += "<noscript><p>This report draws its charts with JavaScript: allow scripts for this "
       "file.</p></noscript>\n";
  h += R"(<h2>The run</h2>
<div class="two"><div><table id="settings"><tbody></tbody></table>
<button id="download-settings" class="download" type="button">download CSV</button></div><ul id="warnings"></ul></div>
<div id="fit-chart"></div>
<details><summary>fit.csv</summary><div class="scroll"><table id="fit-table"></table></div>
<div><button id="download-fit" class="download" type="button">download CSV</button></div></details>
<h2>Party trends</h2>
)";
  // A run of more than one chamber: the filter of the trends, the congress
  // and the member search.
  if (data.contains("chambers")) {
    h += "<div class=\"controls\"><label>chamber <select id=\"chamber-select\"><option value=\"\">all "
         "chambers</option>";
    for (const auto& ch : data["chambers"]) {
      const std::string c = html_text(ch.get<std::string>());
      h.append("<option value=\"").append(c).append("\">").append(c).append("</option>");
    }
    h += "</select></label> <span id=\"chamber-summary\"></span></div>\n";
  }
  h += R"(<div id="trend-chart"></div>
<div id="distance-chart"></div>
<h2>A congress</h2>
<div class="controls"><label>congress <select id="congress-select"></select></label>
<span id="congress-summary"></span>
<button id="clear-cut" type="button">no cutting line</button><span id="cut-summary"></span></div>
<div class="two"><div id="map-chart"></div>
<div><p>Its roll calls (click a heading to sort, a row to draw its cutting line)
<button id="download-rollcalls" class="download" type="button">download CSV</button></p>
<div class="scroll"><table id="rollcall-table"><thead></thead><tbody></tbody></table></div></div></div>
<h2>A member</h2>
<div class="controls"><label>name or id <input id="member-search" type="search" size="32" autocomplete="off"></label></div>
<ul id="member-matches"></ul>
<p id="member-title"></p>
<div id="path-chart"></div>
<p id="member-congresses"></p>
<h2>About</h2>
<p>Written by <code>kestal report</code> from the files of the run directory. Charts by Vega-Lite, Vega and
vega-embed, inlined with their licences:</p>
<details><summary>licences</summary><pre id="licences">)";
  h += html_text(a.licences);
  h += "</pre></details>\n";
  // The data: the main block, the chart definitions, and one block of
  // roll calls per congress, parsed when the congress is chosen.
  h += "<script type=\"application/json\" id=\"kestal-data\">" + script_json(data) + "</script>\n";
  h += "<script type=\"application/json\" id=\"kestal-specs\">" + script_json(specs) + "</script>\n";
  for (const auto& [congress, block] : rollcall_blocks(f))
    h += "<script type=\"application/json\" id=\"kestal-rollcalls-" + std::to_string(congress) + "\">" +
         script_json(block) + "</script>\n";
  const auto script = [&](std::string_view what, std::string_view js) {
    h += "<script nonce=\"" + n + "\">\n" + checked_script(what, js) + "\n</script>\n";
  };
  script("vega.min.js", a.vega);
  script("vega-lite.min.js", a.vega_lite);
  script("vega-embed.min.js", a.vega_embed);
  script("web/report.js", a.glue);
  h += "</body>\n</html>\n";
  return h;
}

// Runs the command with the assets built into the program; the overload below takes them as an
// argument, so another set can be passed in.
int report_command(const ReportOptions& opt) { return report_command(opt, assets()); }

int report_command(const ReportOptions& opt, const Assets& a) {
  if (!a.libraries)
    fail(
        "this kestal was built without the chart libraries of the report (Vega, Vega-Lite, vega-embed): run "
        "scripts/setup.sh, which installs them with npm ci in web/, then build again");
  // SIGINT or SIGTERM stops the report at its next step (exit 130 or 143),
  // its temporary file removed and an earlier page left as it was.
  const InterruptHandling interrupts;
  const std::filesystem::path out = opt.out.empty() ? opt.dir / "report.html" : opt.out;
  check_not_run_file("--out", out.string(), opt.dir,
                     "give another --out");  // the page never replaces the run's input or results
  const RunFiles f = read_run_files(opt.dir);
  const std::string page = render_page(f, a, random_nonce());
  stop_if_interrupted();

  // Under a temporary name beside the page, renamed into place when whole.
  AtomicOutput file(out);
  file.write(page);
  if (file.finish() != 0) fail(file.error());
  test_pause("report-written");
  stop_if_interrupted();  // the temporary goes with `file`
  if (file.commit() != 0) fail(file.error());
  if (!opt.quiet) std::printf("%s\n", out.string().c_str());
  return 0;
}

}  // namespace kestal::webreport
