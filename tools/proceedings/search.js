// The search page's script: finds papers of the index (PROCEEDINGS, from the index
// script loaded before it) whose title, authors or abstract hold every word typed,
// whatever their case and accents. ECMAScript 5 only, for Internet Explorer 11's engine.
(function () {
    var data = window.PROCEEDINGS;
    var box = document.getElementById("q");
    var count = document.getElementById("count");
    var results = document.getElementById("results");
    var shown = null;

    function fold(text) {
        var out = "", i, c, folded;
        for (i = 0; i < text.length; i++) {
            c = text.charAt(i);
            folded = data.fold[c];
            out += typeof folded === "string" ? folded : c.toLowerCase();
        }
        return out;
    }

    function terms(query) {
        var words = fold(query).split(/[\s.,;:!?()\[\]{}"\u00ab\u00bb\u201c\u201d]+/);
        var found = [], i;
        for (i = 0; i < words.length; i++) {
            if (words[i]) {
                found.push(words[i]);
            }
        }
        return found;
    }

    function holds(paper, words) {
        for (var i = 0; i < words.length; i++) {
            if (paper[4].indexOf(words[i]) < 0) {
                return false;
            }
        }
        return true;
    }

    // The document link comes back here with the query, so that the results stay on
    // the page; the second link goes to the paper's own page.
    function entry(paper, query) {
        return '<li><a href="' + data.page + "?arq=" + paper[0] + "&amp;q=" +
            encodeURIComponent(query) + '">' + paper[1] + '</a><span class="autores">' +
            paper[2] + '</span><span class="nota">' + paper[3] + ' \u00b7 <a href="' +
            paper[5] + '">' + data.texts.details + "</a></span></li>";
    }

    function show() {
        var query = box.value, words, html = [], found = 0, i;
        if (query === shown) {
            return;
        }
        shown = query;
        words = terms(query);
        for (i = 0; words.length && i < data.papers.length; i++) {
            if (holds(data.papers[i], words)) {
                found++;
                if (found <= data.limit) {
                    html.push(entry(data.papers[i], query));
                }
            }
        }
        results.innerHTML = html.join("");
        count.innerHTML = !words.length ? "" : found === 0 ? data.texts.none :
            (found === 1 ? data.texts.one : data.texts.many).replace("{n}", found) +
            (found > data.limit ? " " + data.texts.limit.replace("{n}", data.limit) : "");
    }

    var asked = /[?&]q=([^&#]*)/.exec(window.location.search);
    if (asked) {
        try {
            box.value = decodeURIComponent(asked[1].replace(/\+/g, " "));
        } catch (e) {
            box.value = "";
        }
    }
    box.onkeyup = show;
    box.oninput = show;
    show();
    box.focus();
}());
