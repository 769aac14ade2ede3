// The search page's script: finds papers of the index (PROCEEDINGS, from the index
// script loaded before it) whose title, authors or abstract hold every word typed,
// whatever their case and accents. ECMAScript 5 only, for Internet Explorer 11's engine.
(function () {
    var data = window.PROCEEDINGS;
    var box = document.getElementById("q");
    var count = document.getElementById("count");
    var results = document.getElementById("results");
    // Results drawn at once: more than a screen holds.
    var FIRST_DRAWN = 40;
    var shown = null, last = {words: [], found: []}, rest = null;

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

    // Whether the papers found for the words before hold the words now: each word
    // before is part of one now, as when the reader types on.
    function narrows(before, words) {
        var i, j;
        for (i = 0; i < before.length; i++) {
            for (j = 0; j < words.length && words[j].indexOf(before[i]) < 0; j++) {
            }
            if (j === words.length) {
                return false;
            }
        }
        return before.length > 0;
    }

    // The numbers of the papers that hold every word, looked for among those found for
    // the query before where that is enough.
    function matching(words) {
        var among = narrows(last.words, words) ? last.found : null;
        var found = [], n = among ? among.length : data.papers.length, i, k;
        for (i = 0; i < n; i++) {
            k = among ? among[i] : i;
            if (holds(data.papers[k], words)) {
                found.push(k);
            }
        }
        last = {words: words, found: found};
        return found;
    }

    function entries(found, from, to, query) {
        var html = [], i;
        for (i = from; i < to; i++) {
            html.push(entry(data.papers[found[i]], query));
        }
        return html.join("");
    }

    // After a key, the first screen of results in the next frame, the others once that
    // frame is drawn; as the page opens, all of them.
    function draw(found, query, atOnce) {
        var listed = Math.min(found.length, data.limit);
        var first = atOnce ? listed : Math.min(listed, FIRST_DRAWN);
        var drawing = rest = {};
        results.innerHTML = entries(found, 0, first, query);
        if (listed > first) {
            window.requestAnimationFrame(function () {
                window.setTimeout(function () {
                    if (rest === drawing) {
                        results.insertAdjacentHTML("beforeend", entries(found, first, listed, query));
                    }
                }, 0);
            });
        }
    }

    function show(atOnce) {
        var query = box.value, words, found;
        if (query === shown) {
            return;
        }
        shown = query;
        words = terms(query);
        found = words.length ? matching(words) : [];
        draw(found, query, atOnce === true);
        count.innerHTML = !words.length ? "" : found.length === 0 ? data.texts.none :
            (found.length === 1 ? data.texts.one : data.texts.many).replace("{n}", found.length) +
            (found.length > data.limit ? " " + data.texts.limit.replace("{n}", data.limit) : "");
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
    show(true);
    box.focus();
}());
