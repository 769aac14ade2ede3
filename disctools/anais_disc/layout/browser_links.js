// Opened in a web browser (no menu: macOS, a tablet, AutoPlay off), a document link
// (page.htm?arq=document) would only show its page again: it opens the document itself,
// from the folder of the page it names. Inside the menu the program opens the document,
// and the page is left as it is.
(function () {
    function insideTheMenu(link) {
        // The Windows menu's viewer is Internet Explorer's engine, which no browser uses now.
        if (document.documentMode !== undefined)
            return true;
        // The Linux menu's own script world answers this event on the link.
        link.dispatchEvent(new CustomEvent("anais-viewer"));
        return link.hasAttribute("data-anais-viewer");
    }
    function documentAddress(href) {
        var url = new URL(href);
        var found = /(?:^|&)arq=([^&]*)/.exec(url.search.slice(1));
        if (!found || !found[1])
            return null;
        url.search = "";
        url.hash = "";
        return new URL(found[1].replace(/\+/g, "%20"), url).href;
    }
    document.addEventListener("click", function (event) {
        var link = event.target.closest ? event.target.closest("a[href]") : null;
        if (!link || insideTheMenu(link))
            return;
        var address = documentAddress(link.href);
        if (address) {
            event.preventDefault();
            window.location.href = address;
        }
    });
})();
