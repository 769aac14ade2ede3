"use strict";
// The studio's page: every request goes to its own server, under the token's path.
const base = location.pathname.replace(/[^/]*$/, "");
let state = null;
let sections = [];

function $(id) { return document.getElementById(id); }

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
      throw new Error("The studio does not answer: is its window still open? Start it again, then open the address it prints.");
    }
    if (!(answer.headers.get("Content-Type") || "").startsWith("application/json")) {
      // Refused: a studio started again has another token.
      throw new Error(`The studio refused this page (${(await answer.text()).trim()}): open the address its window prints.`);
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
  if (!state.exists) {
    $("start").hidden = false;
    $("create").disabled = !state.empty;
    if (!state.empty) { say(state.folder + " holds files but no conference.toml: start the studio on an empty folder for a new conference, or on a conference's folder."); }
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
    say(st.refused ? "Not saved: " + st.refused : st.error);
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
      input.setAttribute("aria-label", `section ${n + 1} ${key}`);
      input.dataset.section = key;
      input.addEventListener("change", () => { s[key] = input.value; save(true); });
      cell(input);
    }
    for (const key of ["keep_viewer", "papers"]) {
      const box = document.createElement("input");
      box.type = "checkbox";
      box.checked = !!s[key];
      box.setAttribute("aria-label", `section ${n + 1} ${key}`);
      box.addEventListener("change", () => {
        sections.forEach(o => { if (o !== s) { o[key] = false; } });
        s[key] = box.checked;
        save(true);
      });
      cell(box);
    }
    const tools = document.createElement("span");
    for (const [text, title, act] of [["↑", "move up", () => move(n, -1)], ["↓", "move down", () => move(n, 1)],
                                      ["✖", "remove", () => removeSection(n)]]) {
      const b = document.createElement("button");
      b.type = "button"; b.textContent = text; b.title = title;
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
  if (sections.length <= 2) { say("The bar needs at least 2 sections."); return; }
  sections.splice(n, 1);
  save(true);
}

function addSection() {
  const n = sections.length + 1;
  sections.push({ origin: null, label: "Section " + n, page: "section" + n + ".htm", hint: "", keep_viewer: false, papers: false });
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
    if (b.page) { area.addEventListener("click", () => openPage(b.page)); }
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

async function tableCall(method, name, body, query) {
  const mine = ++tableRequests;
  const t = await call(method, name, body, query);
  if (mine === tableRequests) { drawTable(t); }
  return t;
}

async function sendTable(file) {
  say("Reading " + file.name + "…", true);
  try {
    await tableCall("POST", "table", file, { name: file.name });
    say("");
    await load();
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

function drawTable(t) {
  const status = $("table-status"), mapping = $("mapping"), rows = $("table-rows");
  status.textContent = mapping.textContent = rows.textContent = "";
  if (!t.file) { status.appendChild(element("p", "No paper table yet.")); return; }
  const head = element("p");
  head.appendChild(element("b", t.file));
  head.appendChild(document.createTextNode(t.rows ? `: ${t.count} papers ready, ${t.rows.length} rows, ${t.faulty} ${t.faulty === 1 ? "fault" : "faults"}` : ""));
  head.id = "table-count";
  status.appendChild(head);
  if (t.error) { status.appendChild(element("pre", t.error, "fault")); }
  for (const note of t.notes || []) { status.appendChild(element("p", "Note: " + note, "note")); }
  if (t.unused && t.unused.length) { status.appendChild(element("p", "Columns not used: " + t.unused.join(", "), "note")); }
  for (const f of t.faults || []) { status.appendChild(element("p", f.text, "fault")); }
  const faulty = (t.rows || []).filter(r => r.faults.length);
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
    const only = element("label", " Show only the rows with faults");
    const box = element("input");
    box.type = "checkbox";
    box.addEventListener("change", () => { for (const tr of document.querySelectorAll("table.rows tr.good")) { tr.hidden = box.checked; } });
    only.prepend(box);
    status.appendChild(only);
  }
  if (t.left && t.left.length) {
    status.appendChild(element("p", `Documents that no row names (${t.left.length}): ` + t.left.join(", "), "note"));
  }
  if (t.header && t.header.length) {
    const box = element("details");
    box.open = !!t.error || mappingOpen;
    box.addEventListener("toggle", () => { mappingOpen = box.open; });
    box.appendChild(element("summary", "Which column gives what"));
    for (const column of t.header) {
      const label = element("label", column.name + " ");
      const select = element("select");
      select.dataset.column = column.name;
      for (const field of [""].concat(t.fields)) {
        const option = element("option", field || "(not used)");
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
  if (!t.rows) { return; }
  const shown = ["id", "title", "authors", "session", "file"];
  const grid = element("table", undefined, "rows");
  const top = element("tr");
  for (const h of ["row"].concat(shown)) { top.appendChild(element("th", h)); }
  grid.appendChild(top);
  for (const r of t.rows) {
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
  list.appendChild(element("li", "Checking…", "note"));
  const found = await call("GET", "checks");
  if (mine !== checkRuns) { return; }
  list.textContent = "";
  if (!found.some(f => f.level === "error" || f.level === "warning")) {
    list.appendChild(element("li", "No fault: the disc can be made.", "note"));
  }
  for (const f of found) {
    const li = element("li", f.text, f.level);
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
    $("page-path").textContent = "content/" + place.page + (place.line ? ", line " + place.line : "") + ": change it in your HTML editor";
    return;
  }
  if (place.tab === "papers" && place.row) {
    show("papers");
    loadTable().then(() => showRow(place.row));
    return;
  }
  if (place.tab === "files") { call("POST", "reveal", undefined, { what: "content" }).catch(e => say(e.message)); return; }
  show(place.tab);
  if (place.field) {
    const input = document.querySelector(`[data-key="${place.field}"]`) || $("sections-field");
    input.scrollIntoView();
    if (input.focus) { input.focus(); }
  }
}

// --- the builds ---

async function build(kind) {
  $("build-result").textContent = "";
  try { await call("POST", "build", undefined, { kind: kind }); } catch (e) { say(e.message); return; }
  $("progress").hidden = false;
  for (;;) {
    const job = await call("GET", "job");
    $("progress").value = job.fraction;
    $("step").textContent = STEPS[job.step] || job.step;
    if (job.done) { showBuild(job); return; }
    await new Promise(r => setTimeout(r, 250));
  }
}

const STEPS = { start: "Starting", names: "Checking the names", folder: "Laying out the disc", links: "Checking the links",
  iso: "Writing the image", usb: "Copying the files", zip: "Packing the ZIP", done: "Done" };

function showBuild(job) {
  const out = $("build-result");
  if (job.error) {
    $("progress").hidden = true;
    $("step").textContent = "";
    out.appendChild(element("p", "Nothing was made: change what is named below (the Checks tab leads to each), then make it again."));
    out.appendChild(element("pre", job.error, "fault"));
    return;
  }
  const r = job.result;
  const p = element("p", `Made: ${r.path} (${(r.size / 1048576).toFixed(1)} MiB) `);
  p.id = "made";
  if (r.download) {
    const a = element("a", "Download " + r.name);
    a.href = base + "build/" + encodeURIComponent(r.name);
    a.download = r.name;
    p.appendChild(a);
  }
  const reveal = element("button", "Show in the file manager");
  reveal.addEventListener("click", () => call("POST", "reveal", undefined, { what: job.kind }).catch(e => say(e.message)));
  p.appendChild(document.createTextNode(" "));
  p.appendChild(reveal);
  out.appendChild(p);
}

// --- wiring ---

document.addEventListener("DOMContentLoaded", () => {
  for (const b of document.querySelectorAll("#tabs button")) { b.addEventListener("click", () => show(b.dataset.tab)); }
  for (const input of document.querySelectorAll("[data-key]")) {
    input.addEventListener("input", () => changed(input));
  }
  $("create").addEventListener("click", async () => {
    try { await stateCall("POST", "new", $("new-language").value); await load(); } catch (e) { say(e.message); }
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
    b.addEventListener("click", () => call("POST", "reveal", undefined, { what: b.dataset.reveal }).catch(e => say(e.message)));
  }
  $("run-checks").addEventListener("click", runChecks);
  for (const b of document.querySelectorAll("[data-build]")) { b.addEventListener("click", () => build(b.dataset.build)); }
  load().catch(e => say(e.message));
});
