/*
 * Holds the stylesheet and the browser script of the HTML report as two text constants, which
 * writeHtml embeds in the page it writes. When the script runs, it parses the data element of each
 * map section that has one, builds a tree and a findings table from it, and then applies the
 * address fragment. A table's update() filters and sorts row indexes into `order`, and render()
 * draws one page of that list, so update() must run before the first render(). A user's action
 * passes true down to render(), which stores the view in the fragment; applyFragment() passes
 * false, so reading a fragment never rewrites it.
 */
#include "output/HtmlPage.h"

namespace mapanalyzer {

namespace {

// Fixed layout, wrapped cells: the findings table fits a 1280 px window without a cut column.
constexpr std::string_view kStyle = R"(body { font-family: sans-serif; margin: 1em 1.5em; }
table { border-collapse: collapse; margin: 0.5em 0; }
th, td { border: 1px solid #bbb; padding: 2px 5px; text-align: left; vertical-align: top; overflow-wrap: anywhere; }
table.findings { table-layout: fixed; width: 100%; font-size: 0.9em; }
table.findings th { cursor: pointer; background: #eee; }
table.findings th[data-dir="asc"]::after { content: " \25B2"; }
table.findings th[data-dir="desc"]::after { content: " \25BC"; }
td.num, th.num { text-align: right; }
td.empty { text-align: center; color: #666; }
ul.tree, ul.tree ul { list-style: none; padding-left: 1.2em; margin: 0; }
ul.tree summary { cursor: pointer; }
.controls, .pager { margin: 0.5em 0; display: flex; flex-wrap: wrap; gap: 0.5em 1em; align-items: center; }
.meta { color: #444; }
.error { color: #b00; }
.new { font-weight: bold; }
)";

// The JS delimiter is needed because the script itself contains a parenthesis followed by a quote,
// which would end a plain raw string. Data arrives as arrays read by position, so value() must
// change together with writeFindings and writeRows, and ReportTree with writeTree; a row of length
// 1 is a finding without places. Equal sort keys fall back to the row index, keeping report order
// in both directions, and null numbers sort as lowest. render() clamps the page: with 250 rows,
// "last" asks for Infinity, gets page 3 and draws rows 201 to 250. Tree nodes marked open unfold
// by themselves only while the 2000-item budget lasts.
constexpr std::string_view kScript = R"JS((function () {
"use strict";
var PAGE_SIZE = 100;
var TREE_BATCH = 200;
var TREE_BUDGET = 2000;
var LEVELS = ["замечание", "предупреждение", "ошибка"];
var STATES = ["новая", "известная"];
var NUMERIC = { level: 1, state: 1, x: 1, y: 1, line: 1, column: 1 };
var collator = new Intl.Collator("ru", { numeric: true });
var numbers = new Intl.NumberFormat("ru");
var tables = [];

function readFragment() {
  var state = {};
  location.hash.replace(/^#/, "").split("&").forEach(function (pair) {
    if (!pair) return;
    var at = pair.indexOf("=");
    try {
      state[decodeURIComponent(at < 0 ? pair : pair.slice(0, at))] =
        at < 0 ? "" : decodeURIComponent(pair.slice(at + 1).replace(/\+/g, " "));
    } catch (e) { /* a malformed pair is ignored */ }
  });
  return state;
}

function FindingsTable(section, data, number) {
  var self = this;
  this.number = number;
  this.data = data;
  this.table = section.querySelector("table.findings");
  this.body = this.table.tBodies[0];
  this.heads = Array.prototype.slice.call(this.table.tHead.rows[0].cells);
  this.keys = this.heads.map(function (th) { return th.dataset.key; });
  this.rule = section.querySelector("select.rule");
  this.view = section.querySelector("input.view");
  this.query = section.querySelector("input.q");
  this.counter = section.querySelector(".counter");
  this.buttons = {};
  section.querySelectorAll(".pager button").forEach(function (b) { self.buttons[b.dataset.go] = b; });
  this.rankCache = {};
  this.lowerTexts = null;
  this.haystacks = null;
  this.sortKey = "";
  this.descending = false;
  this.page = 1;
  var timer = 0;
  function later() { clearTimeout(timer); timer = setTimeout(function () { self.page = 1; self.update(true); }, 150); }
  this.rule.addEventListener("change", function () { self.page = 1; self.update(true); });
  this.view.addEventListener("input", later);
  this.query.addEventListener("input", later);
  section.querySelector("button.reset").addEventListener("click", function () { self.setState({}); self.update(true); });
  this.heads.forEach(function (th) {
    th.addEventListener("click", function () {
      self.descending = self.sortKey === th.dataset.key && !self.descending;
      self.sortKey = th.dataset.key;
      self.update(true);
    });
  });
  var moves = { first: function () { return 1; }, back: function (p) { return p - 1; },
                next: function (p) { return p + 1; }, last: function () { return Infinity; } };
  Object.keys(this.buttons).forEach(function (go) {
    self.buttons[go].addEventListener("click", function () { self.page = moves[go](self.page); self.render(true); });
  });
}

FindingsTable.prototype.setState = function (state) {
  this.sortKey = this.keys.indexOf(state.sort) >= 0 ? state.sort : "";
  this.descending = state.dir === "desc";
  var rule = state.rule || "";
  this.rule.value = Array.prototype.some.call(this.rule.options, function (o) { return o.value === rule; }) ? rule : "";
  this.view.value = state.view || "";
  this.query.value = state.q || "";
  this.page = Math.max(1, parseInt(state.page, 10) || 1);
};

FindingsTable.prototype.fragment = function () {
  var parts = [];
  function add(key, value) { if (value) parts.push(key + "=" + encodeURIComponent(value)); }
  if (tables.length > 1) add("map", String(this.number));
  add("sort", this.sortKey);
  add("dir", this.sortKey && this.descending ? "desc" : "");
  add("rule", this.rule.value);
  add("view", this.view.value);
  add("q", this.query.value);
  add("page", this.page > 1 ? String(this.page) : "");
  return parts.join("&");
};

FindingsTable.prototype.value = function (row, key) {
  var d = this.data, finding = d.findings[row[0]];
  switch (key) {
  case "rule": return d.rules[finding[0]];
  case "level": return finding[1];
  case "state": return finding[2];
  case "message": return d.texts[finding[3]];
  case "view": return row.length > 1 ? d.texts[row[1]] : "";
  case "id": return row.length > 1 ? row[2] : "";
  case "type": return row.length > 1 ? d.texts[row[3]] : "";
  case "tag": return row.length > 1 ? row[4] : "";
  case "x": return row.length > 1 ? row[5] : null;
  case "y": return row.length > 1 ? row[6] : null;
  case "line": return row.length > 1 ? row[7] : null;
  case "column": return row.length > 1 ? row[8] : null;
  }
  return "";
};

FindingsTable.prototype.shown = function (row, key) {
  var value = this.value(row, key);
  if (key === "level") return LEVELS[value];
  if (key === "state") return STATES[value];
  return value === null ? "" : String(value);
};

// Each row's place among the column's distinct texts, so that a sort compares numbers: the
// collator then sees each distinct text only, and only once per column.
FindingsTable.prototype.ranks = function (key) {
  if (this.rankCache[key]) return this.rankCache[key];
  var rows = this.data.rows, values = new Array(rows.length), places = new Map();
  for (var i = 0; i < rows.length; ++i) {
    values[i] = this.value(rows[i], key);
    places.set(values[i], 0);
  }
  Array.from(places.keys()).sort(collator.compare).forEach(function (v, place) { places.set(v, place); });
  var rank = new Int32Array(rows.length);
  for (var k = 0; k < rows.length; ++k) rank[k] = places.get(values[k]);
  return (this.rankCache[key] = rank);
};

FindingsTable.prototype.comparer = function () {
  var self = this, key = this.sortKey, rows = this.data.rows;
  if (NUMERIC[key]) {
    return function (a, b) {
      var x = self.value(rows[a], key), y = self.value(rows[b], key);
      return (x === null ? -Infinity : x) - (y === null ? -Infinity : y) || 0;
    };
  }
  var rank = this.ranks(key);
  return function (a, b) { return rank[a] - rank[b]; };
};

FindingsTable.prototype.haystack = function (index) {
  if (!this.haystacks) this.haystacks = new Array(this.data.rows.length);
  var text = this.haystacks[index];
  if (text === undefined) {
    var row = this.data.rows[index], self = this;
    text = ["message", "view", "id", "type", "tag"].map(function (k) { return self.value(row, k); }).join("\n").toLowerCase();
    this.haystacks[index] = text;
  }
  return text;
};

FindingsTable.prototype.update = function (remember) {
  var d = this.data, rows = d.rows, rule = this.rule.value;
  var view = this.view.value.toLowerCase(), query = this.query.value.toLowerCase();
  if (view && !this.lowerTexts) this.lowerTexts = d.texts.map(function (t) { return t.toLowerCase(); });
  var order = [];
  for (var i = 0; i < rows.length; ++i) {
    var row = rows[i];
    if (rule && d.rules[d.findings[row[0]][0]] !== rule) continue;
    if (view && (row.length < 2 || this.lowerTexts[row[1]].indexOf(view) < 0)) continue;
    if (query && this.haystack(i).indexOf(query) < 0) continue;
    order.push(i);
  }
  if (this.sortKey) {
    var compare = this.comparer(), sign = this.descending ? -1 : 1;
    order.sort(function (a, b) { return sign * compare(a, b) || a - b; });
  }
  this.order = order;
  this.render(remember);
};

FindingsTable.prototype.render = function (remember) {
  var self = this, total = this.order.length, pages = Math.max(1, Math.ceil(total / PAGE_SIZE));
  this.page = Math.min(Math.max(1, this.page), pages);
  var start = (this.page - 1) * PAGE_SIZE, end = Math.min(total, start + PAGE_SIZE);
  var rows = document.createDocumentFragment();
  for (var k = start; k < end; ++k) {
    var row = this.data.rows[this.order[k]], tr = document.createElement("tr");
    this.keys.forEach(function (key) {
      var td = document.createElement("td");
      td.textContent = self.shown(row, key);
      if (NUMERIC[key] && key !== "level" && key !== "state") td.className = "num";
      else if (key === "state" && self.value(row, key) === 0) td.className = "new";
      tr.appendChild(td);
    });
    rows.appendChild(tr);
  }
  if (total === 0) {
    var tr = document.createElement("tr"), td = document.createElement("td");
    td.colSpan = this.keys.length;
    td.className = "empty";
    td.textContent = "нет строк";
    tr.appendChild(td);
    rows.appendChild(tr);
  }
  this.body.replaceChildren(rows);
  this.counter.textContent = total === 0 ? "строк: 0"
    : "строки " + numbers.format(start + 1) + "–" + numbers.format(end) + " из " + numbers.format(total)
      + ", страница " + numbers.format(this.page) + " из " + numbers.format(pages);
  this.buttons.first.disabled = this.buttons.back.disabled = this.page === 1;
  this.buttons.next.disabled = this.buttons.last.disabled = this.page === pages;
  this.heads.forEach(function (th) {
    if (th.dataset.key === self.sortKey) th.dataset.dir = self.descending ? "desc" : "asc";
    else delete th.dataset.dir;
  });
  if (remember) {
    var fragment = this.fragment();
    try { history.replaceState(null, "", fragment ? "#" + fragment : location.pathname + location.search); }
    catch (e) { location.hash = fragment; }
  }
  markFit();
};

function ReportTree(list, nodes, texts) {
  var self = this;
  this.nodes = nodes;
  this.texts = texts;
  this.children = [];
  this.budget = TREE_BUDGET;
  var roots = [];
  nodes.forEach(function (node, i) {
    if (node[1] < 0) roots.push(i);
    else (self.children[node[1]] || (self.children[node[1]] = [])).push(i);
  });
  this.fill(list, roots, 0);
}

ReportTree.prototype.fill = function (list, items, from) {
  var self = this, end = Math.min(items.length, from + TREE_BATCH);
  for (var i = from; i < end; ++i) list.appendChild(this.item(items[i]));
  if (end < items.length) {
    var li = document.createElement("li"), more = document.createElement("button");
    more.type = "button";
    more.className = "more";
    more.textContent = "показать ещё (показано " + numbers.format(end) + " из " + numbers.format(items.length) + ")";
    more.addEventListener("click", function () { li.remove(); self.fill(list, items, end); });
    li.appendChild(more);
    list.appendChild(li);
  }
};

ReportTree.prototype.item = function (index) {
  var self = this, node = this.nodes[index], li = document.createElement("li"), items = this.children[index];
  --this.budget;
  if (!items) {
    li.textContent = this.texts[node[0]];
    return li;
  }
  var details = document.createElement("details"), summary = document.createElement("summary");
  var list = document.createElement("ul"), filled = false;
  summary.textContent = this.texts[node[0]];
  details.appendChild(summary);
  details.appendChild(list);
  li.appendChild(details);
  function fill() { if (!filled) { filled = true; self.fill(list, items, 0); } }
  details.addEventListener("toggle", function () { if (details.open) fill(); });
  if (node[2] && this.budget > 0) {
    details.open = true;
    fill();
  }
  return li;
};

function markFit() {
  var root = document.documentElement, fits = root.scrollWidth <= root.clientWidth;
  tables.forEach(function (t) { fits = fits && t.table.scrollWidth <= t.table.clientWidth; });
  document.body.dataset.fits = fits ? "yes" : "no";
}

function applyFragment() {
  var state = readFragment(), only = parseInt(state.map, 10);
  tables.forEach(function (t) {
    t.setState(!only || only === t.number ? state : {});
    t.update(false);
  });
}

document.querySelectorAll("section.map").forEach(function (section) {
  var element = section.querySelector("script.data");
  if (!element) return;
  var data = JSON.parse(element.textContent);
  new ReportTree(section.querySelector("ul.tree"), data.tree, data.texts);
  tables.push(new FindingsTable(section, data, tables.length + 1));
});
applyFragment();
window.addEventListener("hashchange", applyFragment);
window.addEventListener("resize", markFit);
document.body.dataset.rendered = "yes";
document.body.dataset.renderedAfterMs = String(Math.round(performance.now()));
})();
)JS";

} // namespace

// The view refers to a constant with static storage, so callers may keep it for the whole run.
// writeHead copies the text unescaped into the style element, so it must never contain that
// element's closing tag. Some selectors depend on what the script sets: the sort arrows appear
// through the data-dir attribute that render() puts on the sorted header and removes from the
// others, and the bold "new" cells through a class given when the state value is 0. Renaming
// either means changing both constants.
std::string_view htmlPageStyle() { return kStyle; }
// Also a view of static storage, written unescaped, so the script must not contain a closing
// script tag even inside a string or comment. writeHtml places it after the last map section
// because it looks for the sections as soon as it runs; placed in the head it would find none.
// Tables are numbered from 1 over the sections that carry data, so a skipped or failed map takes
// no number: if the second of three maps failed, the third is map=2 in the fragment. A fragment
// without a map number applies to all tables, and one with a number resets the others.
std::string_view htmlPageScript() { return kScript; }

} // namespace mapanalyzer
