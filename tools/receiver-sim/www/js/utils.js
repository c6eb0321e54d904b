// Small helpers shared by the receiver's pages.

// Replaces the options of a list box by `texts`, with `values` as their values.
function fillList(list, texts, values) {
    list.options.length = 0;
    for (var i = 0; i < texts.length; i++)
        list.options[list.options.length] = new Option(texts[i], values[i]);
}

// The page's channel selection form.
function selector() {
    return document.forms["channelselector"];
}

// Points the hidden player-control frame at a command of the local player's
// web control.
function playerCommand(command) {
    var frame = document.getElementsByName("vlccmd")[0];
    if (frame)
        frame.src = "http://127.0.0.1:8080/?control=" + command;
}
