// Bouquet list: choosing a bouquet shows its channels.

function loadBouquet(index) {
    if (index < 0 || index >= bouquets.length)
        return;
    curBouquet = index;
    curChannel = -1;
    fillList(selector().channel, channels[index], channelRefs[index]);
}

function bouquetChange() {
    loadBouquet(selector().bouquet.selectedIndex);
}
