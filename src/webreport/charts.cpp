// The Vega-Lite definitions of the report's charts. The fit and the party
// trends carry their data; the congress map and the member path read the
// named data sets "members", "cut" and "path" that the glue script fills.
#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "webreport/webreport.hpp"

namespace kestal::webreport {

namespace {

using nlohmann::json;

constexpr int kWidth = 620;

// The colour scale of the parties that `values` (objects with a "party"
// label) hold, in code order.
json party_scale(const json& data, const json& values) {
  std::set<std::string> present;
  for (const json& v : values) present.insert(v["party"].get<std::string>());
  json domain = json::array(), range = json::array();
  for (const json& p : data["parties"]) {
    if (present.count(p["label"].get<std::string>()) == 0) continue;
    domain.push_back(p["label"]);
    range.push_back(p["colour"]);
  }
  return {{"domain", domain}, {"range", range}};
}

json congress_axis() {
  return {{"field", "congress"},
          {"type", "quantitative"},
          {"title", "congress"},
          {"scale", {{"zero", false}}},
          {"axis", {{"format", "d"}, {"tickMinStep", 1}}}};
}

json fit_chart(const json& data) {
  return {
      {"title", "Fit at the end of each pass"},
      {"width", kWidth},
      {"height", 200},
      {"data", {{"values", data["fit"]}}},
      {"transform",
       {{{"fold", {"proportion correct", "APRE", "geometric mean probability"}},
         {"as", {"measure", "value"}}}}},
      {"mark", {{"type", "line"}, {"point", true}}},
      {"encoding",
       {{"x", {{"field", "pass"}, {"type", "quantitative"}, {"axis", {{"format", "d"}, {"tickMinStep", 1}}}}},
        {"y",
         {{"field", "value"}, {"type", "quantitative"}, {"scale", {{"zero", false}}}, {"title", "value"}}},
        {"color",
         {{"field", "measure"},
          {"type", "nominal"},
          {"title", "measure"},
          {"scale",
           {{"domain", {"proportion correct", "APRE", "geometric mean probability"}},
            {"range", {"#0072B2", "#D55E00", "#009E73"}}}}}},
        {"tooltip",
         {{{"field", "pass"}, {"type", "quantitative"}},
          {{"field", "measure"}, {"type", "nominal"}},
          {{"field", "value"}, {"type", "quantitative"}, {"format", ".4f"}},
          {{"field", "loglik"},
           {"type", "quantitative"},
           {"format", ".3f"},
           {"title", "log-likelihood"}}}}}}};
}

// The title of a party chart, and what its bands are when it has them.
json party_title(const json& data, const std::string& text) {
  if (!data.contains("party_bands") || data["party_bands"].is_null()) return text;
  return {{"text", text}, {"subtitle", "bands: " + data["party_bands"].get<std::string>()}};
}

// A line chart of `values`, with the bands lo-hi under it where the
// bootstrap gives them.
json banded(const json& data, json line, const std::string& lo, const std::string& hi, const json& colour) {
  if (!data.contains("party_bands") || data["party_bands"].is_null()) return line;
  json enc = line["encoding"];
  json band = {{"mark", {{"type", "area"}, {"opacity", 0.18}}},
               {"encoding",
                {{"x", enc["x"]},
                 {"y", {{"field", lo}, {"type", "quantitative"}, {"title", enc["y"]["title"]}}},
                 {"y2", {{"field", hi}}},
                 {"color", colour}}}};
  json layer = json::array({band, {{"mark", line["mark"]}, {"encoding", enc}}});
  line.erase("mark");
  line.erase("encoding");
  line["layer"] = layer;
  return line;
}

json trend_chart(const json& data, int dim) {
  const std::string d = std::to_string(dim);
  const std::string field = "dim" + d;
  const json colour = {{"field", "party"}, {"type", "nominal"}, {"scale", party_scale(data, data["trends"])}};
  json tooltip = {{{"field", "congress"}, {"type", "quantitative"}},
                  {{"field", "party"}, {"type", "nominal"}},
                  {{"field", "members"}, {"type", "quantitative"}},
                  {{"field", field}, {"type", "quantitative"}, {"format", ".3f"}, {"title", "median"}}};
  if (data.contains("party_bands") && !data["party_bands"].is_null()) {
    tooltip.push_back({{"field", "lo" + d}, {"type", "quantitative"}, {"format", ".3f"}, {"title", "lo"}});
    tooltip.push_back({{"field", "hi" + d}, {"type", "quantitative"}, {"format", ".3f"}, {"title", "hi"}});
  }
  json line = {
      {"title", party_title(data, "Party medians, dimension " + d)},
      {"width", kWidth},
      {"height", 220},
      {"data", {{"values", data["trends"]}}},
      {"mark", {{"type", "line"}, {"point", {{"size", 20}}}, {"invalid", "break-paths-filter-domains"}}},
      {"encoding",
       {{"x", congress_axis()},
        {"y", {{"field", field}, {"type", "quantitative"}, {"title", "median, dimension " + d}}},
        {"color", colour},
        {"tooltip", tooltip}}}};
  return banded(data, line, "lo" + d, "hi" + d, colour);
}

json distance_chart(const json& data) {
  const json colour = {
      {"field", "dimension"}, {"type", "nominal"}, {"scale", {{"range", {"#000000", "#56B4E9"}}}}};
  json tooltip = {{{"field", "congress"}, {"type", "quantitative"}},
                  {{"field", "parties"}, {"type", "nominal"}},
                  {{"field", "dimension"}, {"type", "nominal"}},
                  {{"field", "distance"}, {"type", "quantitative"}, {"format", ".3f"}}};
  if (data.contains("party_bands") && !data["party_bands"].is_null()) {
    tooltip.push_back({{"field", "lo"}, {"type", "quantitative"}, {"format", ".3f"}});
    tooltip.push_back({{"field", "hi"}, {"type", "quantitative"}, {"format", ".3f"}});
  }
  json line = {{"title", party_title(data, "Distance between the medians of the two largest parties")},
               {"width", kWidth},
               {"height", 180},
               {"data", {{"values", data["distances"]}}},
               {"mark", {{"type", "line"}, {"point", {{"size", 20}}}}},
               {"encoding",
                {{"x", congress_axis()},
                 {"y", {{"field", "distance"}, {"type", "quantitative"}, {"title", "distance"}}},
                 {"color", colour},
                 {"tooltip", tooltip}}}};
  return banded(data, line, "lo", "hi", colour);
}

json member_tooltip(int dims) {
  json t = {{{"field", "name"}, {"type", "nominal"}},
            {{"field", "party_label"}, {"type", "nominal"}, {"title", "party"}},
            {{"field", "state"}, {"type", "nominal"}},
            {{"field", "congress"}, {"type", "quantitative"}},
            {{"field", "dim1"}, {"type", "quantitative"}, {"format", ".3f"}, {"title", "dimension 1"}},
            {{"field", "interval1"}, {"type", "nominal"}, {"title", "interval 1"}}};
  if (dims == 2) {
    t.push_back({{"field", "dim2"}, {"type", "quantitative"}, {"format", ".3f"}, {"title", "dimension 2"}});
    t.push_back({{"field", "interval2"}, {"type", "nominal"}, {"title", "interval 2"}});
  }
  t.push_back({{"field", "votes"}, {"type", "quantitative"}});
  t.push_back({{"field", "errors"}, {"type", "quantitative"}});
  return t;
}

// The cutting line's tooltip: its roll call and the import's description.
json cut_tooltip() {
  return {{{"field", "rollcall"}, {"type", "nominal"}, {"title", "roll call"}},
          {{"field", "about"}, {"type", "nominal"}, {"title", "description"}}};
}

json party_colour(const json& data) {
  json domain = json::array(), range = json::array();
  for (const json& p : data["parties"]) {
    domain.push_back(p["label"]);
    range.push_back(p["colour"]);
  }
  return {{"field", "party_label"},
          {"type", "nominal"},
          {"title", "party"},
          {"scale", {{"domain", domain}, {"range", range}}}};
}

// The half-width of the map's square: every position of the run fits.
double map_box(const json& data) {
  double box = 1.05;
  for (const char* k : {"dim1", "dim2"}) {
    if (!data["members"].contains(k)) continue;
    for (const json& v : data["members"][k])
      if (v.is_number()) box = std::max(box, std::fabs(v.get<double>()) * 1.05);
  }
  return box;
}

json map_chart(const json& data) {
  const int dims = data["dims"].get<int>();
  const double box = map_box(data);
  const json xdom = {-box, box};
  if (dims == 2) {
    const json x = {{"field", "dim1"},
                    {"type", "quantitative"},
                    {"title", "dimension 1"},
                    {"scale", {{"domain", xdom}, {"nice", false}}}};
    const json y = {{"field", "dim2"},
                    {"type", "quantitative"},
                    {"title", "dimension 2"},
                    {"scale", {{"domain", xdom}, {"nice", false}}}};
    return {{"width", 420},
            {"height", 420},
            {"layer",
             {{{"data", {{"name", "members"}}},
               {"mark", {{"type", "point"}, {"filled", true}, {"size", 40}, {"opacity", 0.85}}},
               {"encoding",
                {{"x", x}, {"y", y}, {"color", party_colour(data)}, {"tooltip", member_tooltip(dims)}}}},
              {{"data", {{"name", "cut"}}},
               {"mark", {{"type", "line"}, {"clip", true}, {"color", "#000000"}, {"strokeWidth", 2}}},
               {"encoding",
                {{"x", {{"field", "x"}, {"type", "quantitative"}}},
                 {"y", {{"field", "y"}, {"type", "quantitative"}}},
                 {"order", {{"field", "k"}, {"type", "quantitative"}}},
                 {"tooltip", cut_tooltip()}}}}}}};
  }
  // One dimension: the members ranked by position, each with its interval.
  const json x = {
      {"type", "quantitative"}, {"title", "dimension 1"}, {"scale", {{"domain", xdom}, {"nice", false}}}};
  json xl = x, xr = x, xp = x;
  xl["field"] = "lo1";
  xp["field"] = "dim1";
  // The members' names on the axis, in the order of their rank (the glue
  // script makes each label unique), as many as fit.
  const json y = {{"field", "label"},
                  {"type", "nominal"},
                  {"title", nullptr},
                  {"sort", {{"field", "rank"}, {"op", "min"}, {"order", "descending"}}},
                  {"axis", {{"labelOverlap", "greedy"}, {"labelFontSize", 10}, {"ticks", false}}}};
  return {
      {"width", 560},
      {"height", 400},  // the glue script sets it by the members shown
      {"layer",
       {{{"data", {{"name", "members"}}},
         {"mark", {{"type", "rule"}, {"opacity", 0.6}}},
         {"encoding", {{"x", xl}, {"x2", {{"field", "hi1"}}}, {"y", y}, {"color", party_colour(data)}}}},
        {{"data", {{"name", "members"}}},
         {"mark", {{"type", "point"}, {"filled", true}, {"size", 30}}},
         {"encoding",
          {{"x", xp}, {"y", y}, {"color", party_colour(data)}, {"tooltip", member_tooltip(dims)}}}},
        {{"data", {{"name", "cut"}}},
         {"mark", {{"type", "rule"}, {"color", "#000000"}, {"strokeWidth", 2}}},
         {"encoding", {{"x", {{"field", "x"}, {"type", "quantitative"}}}, {"tooltip", cut_tooltip()}}}}}}};
}

json path_chart(const json& data, int dim) {
  const std::string d = std::to_string(dim);
  const json y = {{"field", "dim" + d},
                  {"type", "quantitative"},
                  {"title", "dimension " + d},
                  {"scale", {{"zero", false}}}};
  return {{"width", kWidth},
          {"height", 200},
          {"data", {{"name", "path"}}},
          {"layer",
           {{{"mark", {{"type", "area"}, {"opacity", 0.25}, {"color", "#56B4E9"}}},
             {"encoding",
              {{"x", congress_axis()},
               {"y", {{"field", "lo" + d}, {"type", "quantitative"}}},
               {"y2", {{"field", "hi" + d}}}}}},
            {{"mark", {{"type", "line"}, {"point", {{"filled", true}, {"size", 50}}}, {"color", "#0072B2"}}},
             {"encoding",
              {{"x", congress_axis()}, {"y", y}, {"tooltip", member_tooltip(data["dims"].get<int>())}}}}}}};
}

}  // namespace

nlohmann::json chart_definitions(const nlohmann::json& data) {
  const int dims = data["dims"].get<int>();
  json trends = trend_chart(data, 1);
  json paths = path_chart(data, 1);
  if (dims == 2) {
    trends = {{"vconcat", {trend_chart(data, 1), trend_chart(data, 2)}}};
    paths = {{"data", {{"name", "path"}}}, {"vconcat", {path_chart(data, 1), path_chart(data, 2)}}};
    for (json& c : paths["vconcat"]) c.erase("data");
  }
  return {{"fit", fit_chart(data)},
          {"trends", trends},
          {"distance", distance_chart(data)},
          {"map", map_chart(data)},
          {"path", paths}};
}

}  // namespace kestal::webreport
