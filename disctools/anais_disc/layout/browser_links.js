// Opened in a web browser (no menu: macOS, a tablet, AutoPlay off), a document link
// (page.htm?arq=document) would only show its page again: it opens the document itself,
// from the folder of the page it names. Inside the menu the program opens the document
// and the page comes back as the reader left it: scrolled to the same place, the link in
// focus. ECMAScript 5, for the Windows menu's engine (Internet Explorer 11's).
(function () {
    // Where the reader was, in the query: a new address each time, which the menu loads
    // (and opens the document for) even when the reader takes the same link again.
    var PLACE = /[?&]anais-place=(\d+),(\d+)/;

    function insideTheMenu(link) {
        // The Windows menu's viewer is Internet Explorer's engine, which no browser uses now.
        if (document.documentMode !== undefined)
            return true;
        // The Linux menu's own script world answers this event on the link.
        link.dispatchEvent(new CustomEvent("anais-viewer"));
        return link.hasAttribute("data-anais-viewer");
    }
    // The document's name as the link writes it (escaped), or null.
    function documentName(href) {
        var query = href.split("#")[0].split("?")[1];
        var found = query === undefined ? null : /(?:^|&)arq=([^&]*)/.exec(query);
        return found && found[1] ? found[1] : null;
    }
    function documentAddress(href) {
        var name = documentName(href);
        if (!name)
            return null;
        var url = new URL(href);
        url.search = "";
        url.hash = "";
        return new URL(name.replace(/\+/g, "%20"), url).href;
    }
    function linkOf(target) {
        for (var node = target; node; node = node.parentNode) {
            if (node.nodeName === "A" && node.hasAttribute("href"))
                return node;
        }
        return null;
    }
    function scrolled() {
        return Math.round(window.pageYOffset || document.documentElement.scrollTop || 0);
    }
    // The menu shows the link's page again: the link's address keeps where the reader was.
    function keepPlace(link) {
        var links = document.getElementsByTagName("a"), n = 0;
        while (n < links.length && links[n] !== link)
            n++;
        link.href = link.href.split("#")[0].replace(/&anais-place=[^&]*/, "") + "&anais-place=" +
            scrolled() + "," + n + "," + new Date().getTime();
    }
    function comeBack() {
        var found = PLACE.exec(window.location.search);
        if (!found)
            return;
        var link = document.getElementsByTagName("a")[+found[2]];
        if (link)
            link.focus();
        window.scrollTo(0, +found[1]);
    }
    document.addEventListener("click", function (event) {
        var link = linkOf(event.target);
        if (!link || !documentName(link.href))
            return;
        if (insideTheMenu(link)) {
            keepPlace(link);
            return;
        }
        event.preventDefault();
        window.location.href = documentAddress(link.href);
    });
    comeBack();
})();
