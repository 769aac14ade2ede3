"use strict";
// The studio's page: every request goes to its own server, under the token's path.
const base = location.pathname.replace(/[^/]*$/, "");
let state = null;
let sections = [];

function $(id) { return document.getElementById(id); }

// --- the studio's own language ---

// The organiser's choice on the switch, kept by the browser; else the conference's, else the browser's.
const LANGUAGE_KEY = "studio-language";
let language = "en";

function t(key, ...values) {
  const text = TEXTS[language][key] !== undefined ? TEXTS[language][key] : TEXTS.en[key];
  return text.replace(/\{(\d)\}/g, (_, n) => values[Number(n)]);
}

function browserLanguage() {
  for (const tag of navigator.languages || [navigator.language || ""]) {
    const code = tag.slice(0, 2).toLowerCase();
    if (TEXTS[code]) { return code; }
  }
  return "en";
}

function chosenLanguage() {
  let kept = null;
  try { kept = localStorage.getItem(LANGUAGE_KEY); } catch (e) { /* storage off: nothing kept */ }
  if (TEXTS[kept]) { return kept; }
  const own = state && state.settings && state.settings.language;
  return TEXTS[own] ? own : browserLanguage();
}

function speak(code) {
  const first = language !== code || !document.documentElement.dataset.spoken;
  language = code;
  document.documentElement.lang = code;
  document.documentElement.dataset.spoken = code;
  $("studio-language").value = code;
  if (!first) { return; }
  for (const e of document.querySelectorAll("[data-t]")) { e.textContent = t(e.dataset.t); }
  for (const e of document.querySelectorAll("[data-t-title]")) { e.title = t(e.dataset.tTitle); }
  for (const e of document.querySelectorAll("[data-t-alt]")) { e.alt = t(e.dataset.tAlt); }
  if ($("start").hidden) { drawSections(); }
  if (shownTable) { drawTable(shownTable); }
}

function switchLanguage(code) {
  try { localStorage.setItem(LANGUAGE_KEY, code); } catch (e) { /* storage off: kept for this page only */ }
  speak(code);
}

// The requests under way: the page says it is busy while there are any.
let busy = 0;

function setBusy(by) {
  busy += by;
  document.body.dataset.busy = busy;
  $("busy").hidden = busy === 0;
}

async function call(method, name, body, query) {
  const url = base + "api/" + name + (query ? "?" + new URLSearchParams(query) : "");
  const options = { method: method, headers: {} };
  if (body !== undefined) {
    options.body = body instanceof Blob || typeof body === "string" ? body : JSON.stringify(body);
  }
  setBusy(1);
  try {
    let answer;
    try {
      answer = await fetch(url, options);
    } catch (e) {
      throw new Error(t("error.no_answer"));
    }
    if (!(answer.headers.get("Content-Type") || "").startsWith("application/json")) {
      // Refused: a studio started again has another token.
      throw new Error(t("error.refused", (await answer.text()).trim()));
    }
    const value = await answer.json();
    if (!answer.ok) { throw new Error(value.error || answer.statusText); }
    return value;
  } finally {
    setBusy(-1);
  }
}

// The conference's state as the latest request gave it: an earlier answer may come later.
let stateRequests = 0;

async function stateCall(method, name, body, query) {
  const mine = ++stateRequests;
  const st = await call(method, name, body, query);
  return mine === stateRequests ? st : null;
}

function say(text, ok) {
  const m = $("message");
  m.textContent = text || "";
  m.hidden = !text;
  m.className = ok ? "ok" : "";
}

function show(tab) {
  for (const b of document.querySelectorAll("#tabs button")) { b.classList.toggle("on", b.dataset.tab === tab); }
  for (const s of document.querySelectorAll("section.tab")) { s.hidden = s.id !== tab; }
  if (tab === "papers") { loadTable(); }
  if (tab === "checks") { runChecks(); }
}

// --- the conference ---

async function load() {
  const st = await stateCall("GET", "state");
  if (!st) { return; }
  state = st;
  $("folder").textContent = state.folder;
  speak(chosenLanguage());
  if (!state.exists) {
    $("start").hidden = false;
    $("new-language").value = language;  // the studio's language, as a first offer
    $("create").disabled = !state.empty;
    if (!state.empty) { say(t("start.not_empty", state.folder)); }
    return;
  }
  $("start").hidden = true;
  $("tabs").hidden = false;
  if (document.querySelectorAll("section.tab:not([hidden])").length === 0) { show("settings"); }
  fill(state);
  say(state.error);
  await refreshPreview();
}

function fill(st, kept) {
  const values = st.settings;
  for (const input of document.querySelectorAll("[data-key]")) {
    // A refused change stays in its field, to be mended there.
    if (kept && kept.includes(input.dataset.key)) { continue; }
    let value = values[input.dataset.key];
    if (input.dataset.part !== undefined) { value = (value || [])[Number(input.dataset.part)]; }
    if (document.activeElement !== input) { input.value = value === null || value === undefined ? "" : value; }
  }
  speak(chosenLanguage());
  $("logo-name").textContent = values.logo || "";
  sections = values.sections.map((s, n) => Object.assign({ origin: n }, s));
  drawSections();
  const names = $("page-names");
  names.textContent = "";
  for (const page of st.pages) { const option = document.createElement("option"); option.value = page; names.appendChild(option); }
  const list = $("page-list");
  const current = list.value;
  list.textContent = "";
  for (const page of st.pages.concat(madePages())) {
    const option = document.createElement("option");
    option.value = option.textContent = page;
    list.appendChild(option);
  }
  if (current) { list.value = current; }
}

function madePages() {
  const papers = sections.find(s => s.papers);
  if (!papers) { return []; }
  const stem = papers.page.replace(/\.[^.]*$/, ""), ending = papers.page.slice(stem.length);
  return [papers.page, stem + "-authors" + ending, stem + "-search" + ending].filter(p => !state.pages.includes(p));
}

let pending = {};
let timer = null;

function changed(input) {
  let value = input.value;
  if (input.dataset.part !== undefined) {
    const both = document.querySelectorAll(`[data-key="${input.dataset.key}"]`);
    value = Array.from(both).map(i => i.value.toUpperCase());
  } else if (input.type === "color") {
    value = value.toUpperCase();
  }
  pending[input.dataset.key] = value;
  clearTimeout(timer);
  timer = setTimeout(save, 250);
}

async function save(withSections) {
  const request = { changes: pending };
  pending = {};
  if (withSections) { request.sections = sections; }
  try {
    const st = await stateCall("POST", "settings", request);
    if (!st) { return; }  // a later request's answer shows it
    state = st;
    fill(st, st.refused ? Object.keys(request.changes) : null);
    say(st.refused ? t("saved.not", st.refused) : st.error);
    markField(st.refused);
    await refreshPreview();
    // The papers' pages are made from the settings too (their language, their labels).
    // (Its page is sandboxed, another origin: it is loaded again through its frame.)
    const viewer = $("viewer");
    if (viewer.src) { viewer.src = viewer.src; }
  } catch (e) { say(e.message); }
}

function markField(message) {
  for (const input of document.querySelectorAll(".faulty")) { input.classList.remove("faulty"); }
  if (!message) { return; }
  const m = /: \[(\w+)\] (\w+):/.exec(message) || /: (\w+):/.exec(message);
  if (!m) { return; }
  const key = m.length === 3 ? m[1] + "." + m[2] : m[1];
  for (const input of document.querySelectorAll(`[data-key="${key}"]`)) { input.classList.add("faulty"); }
}

// --- the sections ---

function drawSections() {
  const body = document.querySelector("#sections tbody");
  body.textContent = "";
  sections.forEach((s, n) => {
    const row = document.createElement("tr");
    const cell = (element) => { const td = document.createElement("td"); td.appendChild(element); row.appendChild(td); };
    for (const key of ["label", "page", "hint"]) {
      const input = document.createElement("input");
      input.type = "text";
      if (key === "page") { input.setAttribute("list", "page-names"); }
      input.value = s[key] || "";
      input.setAttribute("aria-label", t("sections.field", n + 1, t("sections." + key)));
      input.dataset.section = key;
      input.addEventListener("change", () => { s[key] = input.value; save(true); });
      cell(input);
    }
    for (const key of ["keep_viewer", "papers"]) {
      const box = document.createElement("input");
      box.type = "checkbox";
      box.checked = !!s[key];
      box.setAttribute("aria-label", t("sections.field", n + 1, t("sections." + key)));
      box.addEventListener("change", () => {
        sections.forEach(o => { if (o !== s) { o[key] = false; } });
        s[key] = box.checked;
        save(true);
      });
      cell(box);
    }
    const tools = document.createElement("span");
    for (const [text, title, act] of [["↑", "sections.up", () => move(n, -1)], ["↓", "sections.down", () => move(n, 1)],
                                      ["✖", "sections.remove", () => removeSection(n)]]) {
      const b = document.createElement("button");
      b.type = "button"; b.textContent = text; b.title = t(title);
      b.setAttribute("aria-label", t("sections.field", n + 1, t(title)));
      b.addEventListener("click", act);
      tools.appendChild(b);
    }
    cell(tools);
    body.appendChild(row);
  });
  $("add-section").disabled = sections.length >= 6;
}

function move(n, by) {
  const to = n + by;
  if (to < 0 || to >= sections.length) { return; }
  [sections[n], sections[to]] = [sections[to], sections[n]];
  save(true);
}

function removeSection(n) {
  if (sections.length <= 2) { say(t("sections.too_few")); return; }
  sections.splice(n, 1);
  save(true);
}

function addSection() {
  const n = sections.length + 1;
  sections.push({ origin: null, label: t("sections.new", n), page: "section" + n + ".htm", hint: "", keep_viewer: false, papers: false });
  save(true);
}

// --- the preview ---

let previews = 0;

async function refreshPreview() {
  const mine = ++previews;
  const p = await call("GET", "preview");
  if (mine !== previews) { return; }
  if (p.error) { say(p.error); return; }
  const win = $("window");
  for (const old of win.querySelectorAll(".button-area")) { old.remove(); }
  $("background").src = base + "api/picture?" + new URLSearchParams({ name: "background", v: p.version });
  const place = (element, r) => Object.assign(element.style, { left: r[0] + "px", top: r[1] + "px", width: r[2] + "px", height: r[3] + "px" });
  // The page viewer's area of the window, and its browser inside it, as the program places them.
  place($("page-area"), p.viewer);
  place($("viewer"), p.browser);
  Object.assign($("window").style, { width: p.size[0] + "px", height: p.size[1] + "px" });
  for (const b of p.buttons) {
    const area = document.createElement("a");
    area.className = "button-area";
    area.tabIndex = 0;
    area.dataset.name = b.name;
    area.title = b.hint || b.label || "";
    Object.assign(area.style, { left: b.rect[0] + "px", top: b.rect[1] + "px", width: b.rect[2] + "px", height: b.rect[3] + "px" });
    if (b.over) {
      const over = document.createElement("img");
      over.alt = b.label;
      over.src = base + "api/picture?" + new URLSearchParams({ name: b.name, v: p.version });
      area.appendChild(over);
    }
    if (b.page) {
      area.setAttribute("role", "button");
      area.addEventListener("click", () => openPage(b.page));
      area.addEventListener("keydown", e => { if (e.key === "Enter" || e.key === " ") { e.preventDefault(); openPage(b.page); } });
    }
    win.appendChild(area);
  }
  const first = p.buttons.find(b => b.kind === "bar" && b.page);
  if (!$("viewer").src && first) { openPage(first.page); }
}

function openPage(page) {
  $("viewer").src = base + "disc/html/" + page.split("/").map(encodeURIComponent).join("/");
  $("page-list").value = page;
  $("page-path").textContent = "content/html/" + page;
}

// --- the paper table ---

// The table as the latest request gave it: an earlier request's answer may come later.
let tableRequests = 0;

// The table last drawn, drawn again in another language.
let shownTable = null;

async function tableCall(method, name, body, query) {
  const mine = ++tableRequests;
  const table = await call(method, name, body, query);
  if (mine === tableRequests) { drawTable(table); }
  return table;
}

async function sendTable(file) {
  say(t("papers.reading", file.name), true);
  try {
    const table = await tableCall("POST", "table", file, { name: file.name });
    await load();
    if (table.rows) { say(t("papers.read", file.name, table.count), true); }
  } catch (e) { say(e.message); }
}

function loadTable() { return tableCall("GET", "table").catch(e => say(e.message)); }

function element(tag, text, className) {
  const e = document.createElement(tag);
  if (text !== undefined) { e.textContent = text; }
  if (className) { e.className = className; }
  return e;
}

// The mapping stays open while the organiser changes it.
let mappingOpen = false;

function drawTable(table) {
  shownTable = table;
  const status = $("table-status"), mapping = $("mapping"), rows = $("table-rows");
  status.textContent = mapping.textContent = rows.textContent = "";
  if (!table.file) { status.appendChild(element("p", t("papers.none"))); return; }
  const head = element("p");
  head.appendChild(element("b", table.file));
  head.appendChild(document.createTextNode(table.rows ? t("papers.count", table.count, table.rows.length, table.faulty, t(table.faulty === 1 ? "papers.fault" : "papers.faults")) : ""));
  head.id = "table-count";
  status.appendChild(head);
  if (table.error) {
    status.appendChild(element("p", t("papers.unreadable"), "fault"));
    status.appendChild(element("pre", table.error, "fault"));
  }
  for (const note of table.notes || []) { status.appendChild(element("p", t("papers.note", note), "note")); }
  if (table.unused && table.unused.length) { status.appendChild(element("p", t("papers.unused", table.unused.join(", ")), "note")); }
  for (const f of table.faults || []) { status.appendChild(element("p", f.text, "fault")); }
  const faulty = (table.rows || []).filter(r => r.faults.length);
  if (faulty.length) {
    const list = element("ul", undefined, "fault");
    list.id = "table-faults";
    for (const r of faulty) {
      for (const f of r.faults) {
        const li = element("li", f.text);
        li.addEventListener("click", () => showRow(r.row));
        list.appendChild(li);
      }
    }
    status.appendChild(list);
    const only = element("label", t("papers.only_faulty"));
    const box = element("input");
    box.type = "checkbox";
    box.addEventListener("change", () => { for (const tr of document.querySelectorAll("table.rows tr.good")) { tr.hidden = box.checked; } });
    only.prepend(box);
    status.appendChild(only);
  }
  if (table.left && table.left.length) {
    status.appendChild(element("p", t("papers.left", table.left.length, table.left.join(", ")), "note"));
  }
  if (table.header && table.header.length) {
    const box = element("details");
    box.open = !!table.error || mappingOpen;
    box.addEventListener("toggle", () => { mappingOpen = box.open; });
    box.appendChild(element("summary", t("papers.mapping")));
    for (const column of table.header) {
      const label = element("label", column.name + " ");
      const select = element("select");
      select.dataset.column = column.name;
      for (const field of [""].concat(table.fields)) {
        const option = element("option", field || t("papers.not_used"));
        option.value = field;
        select.appendChild(option);
      }
      select.value = column.field || "";
      select.addEventListener("change", saveMapping);
      label.appendChild(select);
      box.appendChild(label);
    }
    mapping.appendChild(box);
  }
  if (!table.rows) { return; }
  const shown = ["id", "title", "authors", "session", "file"];
  const grid = element("table", undefined, "rows");
  const top = element("tr");
  top.appendChild(element("th", t("papers.row")));
  for (const key of shown) { top.appendChild(element("th", t("field." + key))); }
  grid.appendChild(top);
  for (const r of table.rows) {
    const tr = element("tr", undefined, r.faults.length ? "faulty" : "good");
    tr.dataset.row = r.row;
    tr.appendChild(element("td", r.row));
    for (const key of shown) { tr.appendChild(element("td", r.values[key] || "")); }
    grid.appendChild(tr);
    if (r.faults.length) {
      const ft = element("tr", undefined, "faulty");
      const td = element("td", undefined, "fault");
      td.colSpan = shown.length + 1;
      td.textContent = r.faults.map(f => f.text).join("\n");
      ft.appendChild(td);
      grid.appendChild(ft);
    }
  }
  rows.appendChild(grid);
}

function showRow(row) {
  const tr = document.querySelector(`table.rows tr[data-row="${row}"]`);
  if (tr) { tr.scrollIntoView({ block: "center" }); tr.classList.add("shown"); setTimeout(() => tr.classList.remove("shown"), 2000); }
}

async function saveMapping() {
  const mapping = {};
  for (const select of document.querySelectorAll("#mapping select")) {
    mapping[select.dataset.column] = select.value;
  }
  try { await tableCall("POST", "columns", mapping); } catch (e) { say(e.message); }
}

// --- the checks ---

let checkRuns = 0;

async function runChecks() {
  const list = $("check-list");
  const mine = ++checkRuns;
  list.textContent = "";
  list.appendChild(element("li", t("checks.running"), "note"));
  const found = await call("GET", "checks");
  if (mine !== checkRuns) { return; }
  list.textContent = "";
  if (!found.some(f => f.level === "error" || f.level === "warning")) {
    list.appendChild(element("li", t("checks.none"), "note"));
  }
  for (const f of found) {
    const li = element("li", f.key ? t(f.key, ...f.values) : f.text, f.level);
    li.addEventListener("click", () => goTo(f.goto));
    list.appendChild(li);
  }
}

function goTo(place) {
  if (!place.tab) { return; }
  if (place.tab === "pages") {
    show("settings");
    const page = place.page.replace(/^html\//, "");
    openPage(page);
    const where = "content/" + place.page;
    $("page-path").textContent = t("preview.edit", place.line ? t("preview.line", where, place.line) : where);
    return;
  }
  if (place.tab === "papers" && place.row) {
    show("papers");
    loadTable().then(() => showRow(place.row));
    return;
  }
  if (place.tab === "files") { reveal("content"); return; }
  show(place.tab);
  if (place.field) {
    const input = document.querySelector(`[data-key="${place.field}"]`) || $("sections-field");
    input.scrollIntoView();
    if (input.focus) { input.focus(); }
  }
}

// The file manager's window may open behind the browser's: the page says where it looks.
async function reveal(what) {
  try {
    const answer = await call("POST", "reveal", undefined, { what: what });
    say(t("reveal.shown", answer.shown), true);
  } catch (e) { say(e.message); }
}

// --- the builds ---

async function build(kind) {
  $("build-result").textContent = "";
  try { await call("POST", "build", undefined, { kind: kind }); } catch (e) { say(e.message); return; }
  $("progress").hidden = false;
  for (;;) {
    const job = await call("GET", "job");
    $("progress").value = job.fraction;
    $("step").textContent = TEXTS.en["step." + job.step] ? t("step." + job.step) : job.step;
    if (job.done) { showBuild(job); return; }
    await new Promise(r => setTimeout(r, 250));
  }
}

function showBuild(job) {
  const out = $("build-result");
  if (job.error) {
    $("progress").hidden = true;
    $("step").textContent = "";
    out.appendChild(element("p", t("build.failed")));
    out.appendChild(element("pre", job.error, "fault"));
    return;
  }
  const r = job.result;
  const p = element("p", t("build.made", r.path, (r.size / 1048576).toFixed(1)));
  p.id = "made";
  if (r.download) {
    const a = element("a", t("build.download", r.name));
    a.href = base + "build/" + encodeURIComponent(r.name);
    a.download = r.name;
    p.appendChild(a);
  }
  const shown = element("button", t("build.reveal"));
  shown.addEventListener("click", () => reveal(job.kind));
  p.appendChild(document.createTextNode(" "));
  p.appendChild(shown);
  out.appendChild(p);
}

// --- wiring ---

document.addEventListener("DOMContentLoaded", () => {
  speak(chosenLanguage());
  $("studio-language").addEventListener("change", () => switchLanguage($("studio-language").value));
  for (const b of document.querySelectorAll("#tabs button")) { b.addEventListener("click", () => show(b.dataset.tab)); }
  for (const input of document.querySelectorAll("[data-key]")) {
    input.addEventListener("input", () => changed(input));
  }
  $("create").addEventListener("click", async () => {
    try {
      await stateCall("POST", "new", $("new-language").value);
      await load();
      say(t("start.made"), true);
    } catch (e) { say(e.message); }
  });
  $("add-section").addEventListener("click", addSection);
  $("logo").addEventListener("change", async () => {
    const file = $("logo").files[0];
    if (!file) { return; }
    try {
      const st = await stateCall("POST", "logo", file, { name: file.name });
      if (st) { state = st; fill(state); say(state.refused || state.error); await refreshPreview(); }
    }
    catch (e) { say(e.message); }
  });
  $("page-list").addEventListener("change", () => openPage($("page-list").value));
  $("table-file").addEventListener("change", () => { if ($("table-file").files[0]) { sendTable($("table-file").files[0]); } });
  const drop = $("drop");
  drop.addEventListener("dragover", e => { e.preventDefault(); drop.classList.add("over"); });
  drop.addEventListener("dragleave", () => drop.classList.remove("over"));
  drop.addEventListener("drop", e => {
    e.preventDefault();
    drop.classList.remove("over");
    if (e.dataTransfer.files[0]) { sendTable(e.dataTransfer.files[0]); }
  });
  for (const b of document.querySelectorAll("[data-reveal]")) {
    b.addEventListener("click", () => reveal(b.dataset.reveal));
  }
  $("run-checks").addEventListener("click", runChecks);
  for (const b of document.querySelectorAll("[data-build]")) { b.addEventListener("click", () => build(b.dataset.build)); }
  load().catch(e => say(e.message));
});
