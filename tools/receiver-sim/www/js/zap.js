// Zapping: choosing a channel pauses the local player, switches the receiver
// and, a second later, refreshes the status frame of the surrounding frameset.

function zap(bouquet, channel) {
    if (bouquet < 0 || bouquet >= channelRefs.length)
        return;
    if (channel < 0 || channel >= channelRefs[bouquet].length)
        return;
    curBouquet = bouquet;
    curChannel = channel;
    selector().channel.selectedIndex = channel;
    playerCommand("pause");
    document.location = "/cgi-bin/zapTo?path=" + channelRefs[bouquet][channel] + "&curBouquet=" + bouquet +
        "&curChannel=" + channel;
    setTimeout("refreshData()", 1000);
}

function refreshData() {
    parent.data.location.reload();
}

function channelChange() {
    zap(curBouquet, selector().channel.selectedIndex);
}

function nextChannel() {
    var count = channelRefs[curBouquet].length;
    zap(curBouquet, curChannel < 0 ? 0 : (curChannel + 1) % count);
}

function prevChannel() {
    var count = channelRefs[curBouquet].length;
    zap(curBouquet, curChannel <= 0 ? count - 1 : curChannel - 1);
}
